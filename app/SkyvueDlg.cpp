// CSkyvueDlg: construction, data exchange, initialisation, the About item of
// the system menu, painting while minimised, and shutdown.
#include "app/SkyvueDlg.h"

#include <cmath>
#include <string>

#include "app/AboutDlg.h"
#include "app/Skyvue.h"
#include "camera/angles.h"
#include "app/globals.h"
#include "app/resource.h"
#include "app/startup_options.h"
#include "image/environment_globals.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;

// "%0.2f" of the angle in degrees: the float product first, then the division by the double π.
CString DegreesText(float radians) {
  CString text;
  text.Format("%0.2f", static_cast<double>(radians * 180.0f) / kPi);
  return text;
}

// "%0.4f" of (position / 65536)^2.2, the reflectance read-out.
CString ReflectanceText(int position) {
  CString text;
  // Position 0x8000 is 0.5 and reads 0.2176; 0x1000 is 0.0625 and reads 0.0022.
  text.Format("%0.4f", std::pow(static_cast<double>(static_cast<float>(position) / 65536.0f), 2.2));
  return text;
}
}  // namespace

BEGIN_MESSAGE_MAP(CSkyvueDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_COMMAND(ID_FILE_EXIT, &CSkyvueDlg::OnFileExit)
  ON_COMMAND(ID_HELP_ABOUT, &CSkyvueDlg::OnHelpAbout)
  ON_MESSAGE_MAP_SECTION(Input)
  ON_MESSAGE_MAP_SECTION(Panorama)
  ON_MESSAGE_MAP_SECTION(Settings)
  ON_MESSAGE_MAP_SECTION(Keyframes)
  ON_MESSAGE_MAP_SECTION(AnimationFile)
  ON_MESSAGE_MAP_SECTION(Animation)
  ON_MESSAGE_MAP_SECTION(Cubemap)
  ON_MESSAGE_MAP_SECTION(Export)
  ON_MESSAGE_MAP_SECTION(RenderFrame)
  ON_MESSAGE_MAP_SECTION(Startup)
  ON_MESSAGE_MAP_SECTION(ComputeDiffuse)
  ON_MESSAGE_MAP_SECTION(ExportIbl)
  ON_MESSAGE_MAP_SECTION(Desktop)
END_MESSAGE_MAP()

CSkyvueDlg::CSkyvueDlg(CWnd* pParent) : CDialog(IDD_SKYVUE_DIALOG, pParent) {
  m_hIcon = theApp.LoadIcon(IDR_MAINFRAME);

  std::string path = "debug.txt";
  if (g_debugLogDirectory && *g_debugLogDirectory) path = std::string(g_debugLogDirectory) + "/debug.txt";
  // The log is a global that outlives the dialog, so constructing another dialog closes the
  // earlier handle first. Opening with "wt" then empties the file.
  if (g_debugLog) std::fclose(g_debugLog);
  // Without a writable directory the log is simply not written.
  g_debugLog = std::fopen(path.c_str(), "wt");
  if (g_debugLog) {
    std::fputs("Skyvue HDR debug text\n", g_debugLog);
    // Flushing after each write keeps the text on disk even if the program ends abnormally later.
    std::fflush(g_debugLog);
  }

  m_viewDir = Vec3(1.0f, 0.0f, 0.0f);
  m_viewUp = Vec3(0.0f, 0.0f, 1.0f);
  m_theta = 0.0f;
  m_phi = 0.0f;
  m_viewWidth = 320;
  m_viewHeight = 240;
  // About 85.71 degrees, which is what the edit shows at start-up. The vertical field below is
  // derived from it at 320 by 240, so these three values belong together.
  m_fovX = 1.4959965f;
  m_fovY = static_cast<float>(FovFromOtherAxis(m_fovX, 320.0f, 240.0f));
  // 2π by π centred on 0 with projection 0 is a full sphere in the spherical projection, as the
  // Panorama Image Options dialog reads these members.
  m_panoFovX = kTwoPiF;
  m_panoFovY = kPiF;
  m_panoCenterY = 0.0f;
  m_panoProjection = 0;
  m_animFrames = 30;
  m_rotation = 0.0f;
  m_startFrame = 0;
  m_useDirect3D = TRUE;
  m_rightDragging = FALSE;
  m_leftDragging = FALSE;
  m_exposure = 0.0f;
  m_envScale = 1.0f;
  m_diffuseColor = Vec3(1.0f, 1.0f, 1.0f);

  if (g_debugLog) {
    std::fputs("Constructor finished\n", g_debugLog);
    std::fflush(g_debugLog);
  }
}

CSkyvueDlg::~CSkyvueDlg() = default;

void CSkyvueDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SPEC_REFL_LABEL, m_specReflLabel);
  DDX_Control(pDX, IDC_DIFF_REFL_LABEL, m_diffReflLabel);
  DDX_Control(pDX, IDC_DIFF_REFL_SLIDER, m_diffReflSlider);
  DDX_Control(pDX, IDC_DISPLAY_DIFFUSE_TEAPOT, m_diffuseTeapotCheck);
  DDX_Control(pDX, IDC_ROTATION_SLIDER, m_rotationSlider);
  DDX_Control(pDX, IDC_DISPLAY_MONOLITH, m_monolithCheck);
  DDX_Control(pDX, IDC_SINE_WAVE, m_sineWaveRadio);
  DDX_Control(pDX, IDC_MANUAL, m_manualRadio);
  DDX_Control(pDX, IDC_AUTO, m_autoRadio);
  DDX_Control(pDX, IDC_EXPOSURE_LABEL, m_exposureLabel);
  DDX_Control(pDX, IDC_DISPLAY_SPEC_TEAPOT, m_specTeapotCheck);
  DDX_Control(pDX, IDC_DISPLAY_BACKGROUND, m_backgroundCheck);
  DDX_Control(pDX, IDC_TRANSPARENT, m_transparentCheck);
  DDX_Control(pDX, IDC_SPEC_REFL_SLIDER, m_specReflSlider);
  DDX_Control(pDX, IDC_EXPOSURE_SLIDER, m_exposureSlider);
  DDX_Control(pDX, IDC_SPHERE_SHAPE, m_sphereButton);
  DDX_Control(pDX, IDC_KEYFRAME_COUNT, m_keyframeCountLabel);
  DDX_Control(pDX, IDC_KEYFRAME, m_keyframeEdit);
  DDX_Control(pDX, IDC_SQUARE_ASPECT, m_squareAspectCheck);
  DDX_Control(pDX, IDC_FOVY, m_fovYEdit);
  DDX_Control(pDX, IDC_FOVX, m_fovXEdit);
  DDX_Control(pDX, IDC_PHI, m_phiEdit);
  DDX_Control(pDX, IDC_THETA, m_thetaEdit);
  DDX_Control(pDX, IDC_ANIMATION_FILE, m_aniFileEdit);
  DDX_Control(pDX, IDC_PANORAMA_FILE, m_panoramaFileEdit);
}

BOOL CSkyvueDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the control members; none of them can be used
  // before it.
  CDialog::OnInitDialog();

  CMenu* pSysMenu = GetSystemMenu(FALSE);
  if (pSysMenu != nullptr) {
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    // If the string is missing from the resources, neither the separator nor the item is added.
    if (!strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // Setting an edit's text sends EN_CHANGE at once, just as typing does. The flag is up during
  // both writes so that a change handler can tell them from the user's input, and it must come
  // down again afterwards.
  g_updatingFovText = 1;
  m_fovXEdit.SetWindowText(DegreesText(m_fovX));
  m_fovYEdit.SetWindowText(DegreesText(m_fovY));
  g_updatingFovText = 0;

  m_squareAspectCheck.SetCheck(BST_CHECKED);
  m_backgroundCheck.SetCheck(BST_CHECKED);

  // The ranges run to 65536, the divisor in ReflectanceText, so a slider at its end reads 1.0000.
  // A range must be set before its position, because a trackbar limits the position to its current
  // range.
  m_exposureSlider.SetRange(0, 0x10000, FALSE);
  m_specReflSlider.SetRange(0, 0x10000, FALSE);
  m_specReflSlider.SetPos(0x1000);
  m_diffReflSlider.SetRange(0, 0x10000, FALSE);
  m_diffReflSlider.SetPos(0x8000);
  m_rotationSlider.SetRange(0, 0x10000, FALSE);
  // One step below the middle of the range, 0x8000; the tick marks fall on every quarter.
  m_rotationSlider.SetPos(0x7FFF);
  m_rotationSlider.SetTicFreq(0x4000);

  m_autoRadio.SetCheck(BST_CHECKED);

  // The labels are computed from the sliders' own positions, so this has to follow the SetPos
  // calls.
  m_specReflLabel.SetWindowText(ReflectanceText(m_specReflSlider.GetPos()));
  m_diffReflLabel.SetWindowText(ReflectanceText(m_diffReflSlider.GetPos()));

  CreateSceneResourcesIfReady();
  CreateDesktopParts();

  // Timer 1 asks for a tick every 16 ms, roughly 60 a second. It starts after the scene resources
  // and desktop parts have been set up, so no tick comes before them.
  SetTimer(1, 16, nullptr);
  // Files named on the command line open once the window is up.
  if (!g_startupOptions.environment.empty() || !g_startupOptions.diffuse.empty() || g_startupOptions.teapot ||
      g_startupOptions.reflectance >= 0.0f || g_startupOptions.quitAfterFrame)
    PostMessage(kOpenStartupFilesMessage);
  return TRUE;
}

void CSkyvueDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a WM_SYSCOMMAND code internally, so they are masked off
  // before comparing. Every other command must reach the base class, or moving, sizing and closing
  // from the system menu would stop working.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CSkyvueDlg::OnPaint() {
  if (IsIconic()) {
    // The icon is painted over the view: the next frame is drawn in full.
    InvalidateFrameCache();
    // Constructing the paint DC also validates the update region; without it Windows would keep
    // sending WM_PAINT.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, with the + 1 rounding an odd remainder up: 5 spare pixels give an offset
    // of 3.
    int x = (rect.Width() - cxIcon + 1) / 2;
    int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CSkyvueDlg::OnQueryDragIcon() { return m_hIcon; }

// The close box (and Alt+F4) ends the program, once unsaved keyframes have
// been offered for saving.
void CSkyvueDlg::OnClose() {
  // The question comes before anything is released, so a user who declines returns to an intact
  // window.
  if (!ConfirmClose()) return;
  ReleaseAllLayerSetsOnClose();
  EndDialog(IDCANCEL);
}

// Escape (and any other IDCANCEL) does not end the program: a stray key
// press would lose the keyframe track. Exit, Ctrl+Q and the close box do.
void CSkyvueDlg::OnCancel() {}

// Asks the same question as OnClose but destroys the window directly; that sends WM_DESTROY, so
// OnDestroy still runs.
void CSkyvueDlg::OnFileExit() {
  if (!ConfirmClose()) return;
  DestroyWindow();
}

// Passing false leaves the panel's "Open" profile entry as it was, so a panel open at exit is
// still recorded as open for the next start. This must come before the window is gone, because
// Close gives controls back only while the owner's window exists.
void CSkyvueDlg::OnDestroy() {
  // The panel holds controls of this window: they come home first.
  m_cameraPanel.Close(false);
  CDialog::OnDestroy();
}

BOOL CSkyvueDlg::PreTranslateMessage(MSG* pMsg) {
  // Shortcuts are tried before the dialog's own keyboard handling, which would otherwise take some
  // keys for navigation. CCameraPanel forwards its messages here too, and translating against
  // m_hWnd sends the resulting command to this window even when the focus is in the panel. While
  // m_hAccel is null this step is skipped.
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CSkyvueDlg::OnHelpAbout() {
  CAboutDlg dlgAbout;
  dlgAbout.DoModal();
}
