// The Camera and Keyframes panel: lending the controls, passing their
// commands on, and remembering where the panel was.
#include "app/CameraPanel.h"

#include "app/resource.h"

BEGIN_MESSAGE_MAP(CCameraPanel, CDialog)
  ON_WM_MOVE()
END_MESSAGE_MAP()

namespace {
// Left of the panel's frame from the owner's right edge, in pixels.
constexpr int kGapBesideOwner = 12;
}  // namespace

const std::vector<CCameraPanel::Place>& CCameraPanel::Places() {
  static const std::vector<Place> places = {
      // View Controls.
      {IDC_LOOK_UP, 50, 16, 40, 14},
      {IDC_LOOK_LEFT, 8, 32, 40, 14},
      {IDC_LOOK_RIGHT, 92, 32, 40, 14},
      {IDC_LOOK_DOWN, 50, 48, 40, 14},
      {IDC_REDRAW, 136, 16, 42, 14},
      {IDC_THETA, 34, 66, 48, 12},
      {IDC_PHI, 112, 66, 48, 12},
      // Camera Settings.
      {IDC_FOVX, 34, 104, 48, 12},
      {IDC_FOVY, 112, 104, 48, 12},
      {IDC_SQUARE_ASPECT, 10, 124, 90, 10},
      {IDC_ANIMATION_SETTINGS, 10, 142, 48, 14},
      // Keyframes.
      {IDC_KEYFRAME, 196, 16, 28, 12},
      {IDC_KEYFRAME_COUNT, 228, 18, 30, 8},
      {IDC_KEYFRAME_PREV, 262, 16, 38, 14},
      {IDC_KEYFRAME_NEXT, 302, 16, 38, 14},
      {IDC_KEYFRAME_CURRENT, 342, 16, 40, 14},
      {IDC_KEYFRAME_ADD, 196, 34, 38, 14},
      {IDC_KEYFRAME_SET, 238, 34, 38, 14},
      {IDC_KEYFRAME_DELETE, 280, 34, 38, 14},
      {IDC_PREVIEW, 196, 52, 44, 14},
      {IDC_RENDER, 244, 52, 44, 14},
      {IDC_SAVE_ANIMATION, 196, 72, 38, 14},
      {IDC_LOAD_ANIMATION, 238, 72, 38, 14},
      {IDC_ANIMATION_FILE, 280, 73, 102, 12},
      // The panorama.
      {IDC_LOAD_PANORAMA, 196, 114, 60, 14},
      {IDC_PANORAMA_SETTINGS, 260, 114, 72, 14},
      {IDC_PANORAMA_FILE, 196, 136, 186, 12},
  };
  return places;
}

CCameraPanel::CCameraPanel(CWnd* owner) : CDialog(IDD_CAMERA_PANEL, owner), m_owner(owner) {}

CCameraPanel::~CCameraPanel() {
  if (m_state) Close(false);
}

BOOL CCameraPanel::Open() {
  if (m_state) {
    ShowWindow(SW_SHOW);
    return TRUE;
  }
  if (!m_owner || !m_owner->State() || !Create(IDD_CAMERA_PANEL, m_owner)) return FALSE;
  AfxGetApp()->WriteProfileInt(kCameraPanelSection, "Open", 1);
  return TRUE;
}

BOOL CCameraPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const Place& place : Places()) {
    CWnd* control = m_owner->GetDlgItem(place.id);
    if (!control) continue;
    CRect rect;
    control->GetWindowRect(&rect);
    m_lent.push_back({control, rect, control->IsWindowVisible() != FALSE});
    control->SetParent(this);
    control->MoveWindow(DialogUnitsToPixelsX(place.x), DialogUnitsToPixelsY(place.y),
                        DialogUnitsToPixelsX(place.cx), DialogUnitsToPixelsY(place.cy));
    control->ShowWindow(SW_SHOW);
  }
  // Beside the owner, unless the panel has a place of its own from before.
  POINT beside{0, 0};
  m_owner->ClientToScreen(&beside);
  CRect ownerClient;
  m_owner->GetClientRect(&ownerClient);
  const int x = static_cast<int>(
      AfxGetApp()->GetProfileInt(kCameraPanelSection, "X", beside.x + ownerClient.Width() + kGapBesideOwner));
  const int y = static_cast<int>(AfxGetApp()->GetProfileInt(kCameraPanelSection, "Y", beside.y));
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CCameraPanel::Close(bool remember) {
  if (!m_state) return;
  for (auto it = m_lent.rbegin(); it != m_lent.rend(); ++it) {
    if (!it->control->State() || !m_owner->State()) continue;
    it->control->SetParent(m_owner);
    it->control->MoveWindow(it->rect.left, it->rect.top, it->rect.Width(), it->rect.Height());
    it->control->ShowWindow(it->visible ? SW_SHOW : SW_HIDE);
  }
  m_lent.clear();
  if (remember) AfxGetApp()->WriteProfileInt(kCameraPanelSection, "Open", 0);
  DestroyWindow();
}

// Escape and the close box close the panel; the program goes on.
void CCameraPanel::OnCancel() { Close(true); }

void CCameraPanel::OnMove(int x, int y) {
  AfxGetApp()->WriteProfileInt(kCameraPanelSection, "X", x);
  AfxGetApp()->WriteProfileInt(kCameraPanelSection, "Y", y);
}

BOOL CCameraPanel::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const UINT id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL) return CDialog::OnCommand(wParam, lParam, result);
  // Everything else is a lent control's: its handler is the owner's.
  const LRESULT r = m_owner->SendMessage(WM_COMMAND, wParam, lParam);
  if (result) *result = r;
  return TRUE;
}

// The owner's shortcuts work in the panel too.
BOOL CCameraPanel::PreTranslateMessage(MSG* pMsg) { return m_owner->PreTranslateMessage(pMsg); }
