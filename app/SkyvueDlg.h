// CSkyvueDlg: the main window (template 102, menu 134, icon 128) and at the
// same time the viewer state. Angles are radians in the members and degrees in
// the edits. This header declares every member; the definitions are split by
// topic over SkyvueDlg*.cpp files, and each topic file may keep its message-map
// rows in a section of its own (DECLARE_MESSAGE_MAP_SECTION below, listed in
// the map in SkyvueDlg.cpp). Held by tests/app/SkyvueDlg_test.cpp.
#pragma once

#include <string>

#include "app/CameraPanel.h"
#include "camera/keyframe.h"
#include "camera/keyframe_splines.h"
#include "camera/panorama_renderer.h"
#include "core/vec3.h"
#include "image/byte_image.h"
#include "platform/api/d3dtypes.h"
#include "platform/api/ddraw.h"
#include "platform/win/afxwin.h"
#include "render/frame_renderer.h"

class FloatImage;
struct EnvironmentLoadInfo;

class CSkyvueDlg : public CDialog {
 public:
  explicit CSkyvueDlg(CWnd* pParent = nullptr);
  ~CSkyvueDlg() override;

  // What the software view shows depends on (SkyvueDlgPanorama.cpp).
  struct SoftwareViewInputs {
    Vec3 dir, up;
    float fovX = 0.0f, fovY = 0.0f;
    int width = 0, height = 0;
    PanoramaDesc panorama;
  };

  // Viewer state, in declaration order.
  int m_animFrames;
  float m_exposure;
  D3DMATRIX m_projMatrix{};  // rebuilt by frame rendering before use
  D3DMATRIX m_viewMatrix{};
  D3DMATRIX m_worldMatrix{};
  float m_panoFovX;
  float m_panoFovY;
  float m_panoCenterY;  // stored negated
  int m_panoProjection;
  float m_theta;
  float m_phi;
  Vec3 m_viewDir;
  Vec3 m_viewUp;
  int m_viewWidth;
  int m_viewHeight;
  float m_fovX;
  float m_fovY;
  int m_startFrame;
  float m_rotation;
  BOOL m_useDirect3D;
  BOOL m_rightDragging;
  BOOL m_leftDragging;
  float m_envScale;
  // Face size of the cross a latitude-longitude map becomes; 0: a quarter of
  // its width, at most 2048 (--face-size on the command lines).
  int m_latLongFaceSize = 0;
  // A load shows its progress in the caption once it has run this long.
  int m_loadProgressDelayMs = 500;
  Vec3 m_diffuseColor;
  CPoint m_leftDragAnchor;
  CPoint m_rightDragAnchor;
  CPoint m_mousePos;

  // Controls, bound by DoDataExchange in this order.
  CStatic m_specReflLabel;
  CStatic m_diffReflLabel;
  CSliderCtrl m_diffReflSlider;
  CButton m_diffuseTeapotCheck;
  CSliderCtrl m_rotationSlider;
  CButton m_monolithCheck;
  CButton m_sineWaveRadio;
  CButton m_manualRadio;
  CButton m_autoRadio;
  CStatic m_exposureLabel;
  CButton m_specTeapotCheck;
  CButton m_backgroundCheck;
  CButton m_transparentCheck;
  CSliderCtrl m_specReflSlider;
  CSliderCtrl m_exposureSlider;
  CButton m_sphereButton;
  CStatic m_keyframeCountLabel;
  CEdit m_keyframeEdit;
  CButton m_squareAspectCheck;
  CEdit m_fovYEdit;
  CEdit m_fovXEdit;
  CEdit m_phiEdit;
  CEdit m_thetaEdit;
  CEdit m_aniFileEdit;
  CEdit m_panoramaFileEdit;

  HICON m_hIcon;

  // The software panorama view: the source panorama (loaded when it holds
  // rows) and the rendered view.
  ByteImage m_panoramaImage;
  ByteImage m_viewImage;
  // The keyframe track and its current index (0 <= index < size whenever the
  // track is not empty; 0 or -1 when it is).
  KeyframeArray m_keyframes;
  int m_currentKeyframe = 0;
  // The track has changes no animation file holds yet (ending asks first).
  bool m_keyframesModified = false;

  // Beyond the original window: the Camera and Keyframes panel, the status
  // bar under the controls, the hint shown while no map is loaded, and the
  // shortcuts (SkyvueDlgDesktop.cpp).
  CCameraPanel m_cameraPanel{this};
  CStatusBarCtrl m_statusBar;
  CStatic m_noMapHint;
  HACCEL m_hAccel = nullptr;
  // The loaded environment: its file name (for the caption) and its size and
  // layout as the file holds it (for the status bar).
  std::string m_envFileName;
  std::string m_envFileInfo;
  CString m_baseCaption;

  // Commands other subsystems call, or that tests and the command-line tool
  // drive directly.
  void RenderFrame();  // SkyvueDlgRenderFrame.cpp
  void OnRedraw();     // SkyvueDlgPanorama.cpp
  void OnLoadPanorama();
  void RenderSpherical(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX, float fovY);
  void RenderCylindrical(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX, float fovY);
  void RenderFlat(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX, float fovY);
  void OnLoadCubemap();  // SkyvueDlgCubemap.cpp
  void OnLoadDiffusemap();
  void LoadCubemapFile(const CString& path);
  void LoadDiffusemapFile(const CString& path);
  void GuardedLayerLoad(void (CSkyvueDlg::*load)(const CString&), IDirectDrawSurface7* layers[3]);
  void OnExportCubemap();  // SkyvueDlgExport.cpp
  void OnExportImageBasedLighting();  // SkyvueDlgExportIbl.cpp
  void UpdateKeyframeDisplay();  // SkyvueDlgKeyframes.cpp
  void ApplyCurrentKeyframe();
  void OnKeyframeAdd();
  void OnKeyframeSet();
  void OnKeyframeDelete();
  void OnKeyframeNext();
  void OnKeyframePrev();
  void OnSaveAnimation();  // SkyvueDlgAnimationFile.cpp
  void OnLoadAnimation();
  void OnPreview();  // SkyvueDlgAnimation.cpp
  void OnRender();
  bool ExportFitsOnDisk(int width, int height);
  void OnPanoramaSettings();  // SkyvueDlgSettings.cpp
  void OnAnimationSettings();

  // SkyvueDlgDesktop.cpp.
  void OnCameraPanel();
  void OnSaveView();
  void OnRecentFile(UINT nID);
  // Scales tan(fov/2) of both axes by k, within 1 to 170 degrees (the zoom
  // drag and the wheel), and writes the edits.
  void ZoomBy(double k);
  // θ = φ = 0 and the start-up fields of view (the Home key).
  void ResetCamera();
  // The status bar's read-out for the pointer at client `point`: the
  // direction and the environment's value there in the file's units, or, off
  // the view, the file's size and layout.
  CString PointerReadout(CPoint point) const;
  CString ExposureReadout() const;
  // Asks "Save the animation before closing?" when the track has unsaved
  // changes; false when the program is to go on.
  bool ConfirmClose();
  // After a successful environment load of `path`: caption, recent list,
  // folder, hint, status bar.
  void EnvironmentLoaded(const CString& path, const EnvironmentLoadInfo& info);
  // The folder a file dialog of `kind` opens in, and remembering it.
  CString RememberedFolder(const char* kind) const;
  void RememberFolder(const char* kind, const CString& path);
  // Anything that draws into the view other than a frame: the next frame is drawn in full.
  void InvalidateFrameCache() {
    m_frameCacheValid = false;
    m_exposureMemo.valid = false;
    m_softwareViewValid = false;
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  // Start-up and shutdown (SkyvueDlg.cpp).
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnCancel() override;
  void OnDestroy();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnFileExit();
  void OnHelpAbout();
  // OnInitDialog, once the controls are set: the Direct3D scene resources (SkyvueDlgScene.cpp).
  void CreateSceneResourcesIfReady();

  // Input (SkyvueDlgInput.cpp).
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnMButtonDown(UINT nFlags, CPoint point);
  void OnMButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnMouseLeave();
  void OnDropFiles(HDROP hDropInfo);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnLookUp();
  void OnLookDown();
  void OnLookRight();
  void OnLookLeft();
  float LookDivisor() const;
  void AfterLook();
  void OnChangeFovX();
  void OnChangeFovY();
  void UpdateReflectanceLabels();
  void OnSphereShape();
  void OnWindowPopup();
  void OnTransparent();
  void OnDisplayBackgroundCheck();
  void OnDisplaySpecTeapotCheck();
  void OnDisplayDiffuseTeapotCheck();
  void OnNoMipMap();
  void OnBilinear();
  void ToggleDisplayCheck(CButton& check, UINT menuPosition);
  void OnDisplayBackground();
  void OnDisplayDiffuseTeapot();
  void OnDisplayMonolith();
  void SetSpecularTeapotMode(int mode);
  void OnSpecularInvisible();
  void OnSpecularOpaque();
  void OnSpecularTransparent();
  void OnDisplayMipMap();
  void OnDisplayBilinear();
  void OnDiffuseColor();

  // The software view (SkyvueDlgPanorama.cpp).
  PanoramaDesc Panorama() const;
  void PresentViewImage(BOOL colorOnColor);

  // Cube maps (SkyvueDlgCubemap.cpp).
  bool ChooseHdrFile(CString& path);
  // Reads an environment file for the two loaders (a latlong map becomes a
  // cross on the way), with its progress in the caption when it takes long;
  // false after the message box. `info`, when given, gets the file's size and layout.
  bool LoadEnvironmentFile(const CString& path, FloatImage& cross, int& faceW, int& faceH,
                           EnvironmentLoadInfo* info = nullptr);
  bool CreateLayerTextures(IDirectDrawSurface7* layers[3], int faceW, int faceH);

  // Keyframes and animation (SkyvueDlgKeyframes.cpp, SkyvueDlgAnimation.cpp).
  Keyframe CaptureCamera() const;
  bool ApplyFrame(const KeyframeSplines& splines, int frame);
  void ShowCameraAngles();
  bool AnimationIsPlayable();
  // Shows "frame i of n" while an export runs and keeps the window painted;
  // (0, 0) restores the caption.
  void ReportExportProgress(int frame, int count);

  DECLARE_MESSAGE_MAP_SECTION(Input)
  DECLARE_MESSAGE_MAP_SECTION(Panorama)
  DECLARE_MESSAGE_MAP_SECTION(Settings)
  DECLARE_MESSAGE_MAP_SECTION(Keyframes)
  DECLARE_MESSAGE_MAP_SECTION(AnimationFile)
  DECLARE_MESSAGE_MAP_SECTION(Animation)
  DECLARE_MESSAGE_MAP_SECTION(Cubemap)
  DECLARE_MESSAGE_MAP_SECTION(Export)
  DECLARE_MESSAGE_MAP_SECTION(RenderFrame)
  DECLARE_MESSAGE_MAP_SECTION(Startup)
  DECLARE_MESSAGE_MAP_SECTION(ComputeDiffuse)
  DECLARE_MESSAGE_MAP_SECTION(ExportIbl)
  DECLARE_MESSAGE_MAP_SECTION(Desktop)

  // Desktop parts made in OnInitDialog (SkyvueDlgDesktop.cpp).
  void CreateDesktopParts();
  LRESULT OnReopenCameraPanel(WPARAM wParam, LPARAM lParam);
  void UpdateStatusBar();
  void UpdateRecentMenu();
  CPoint m_statusPoint{-1, -1};  // the pointer over the client area, (-1, -1) off it

  // The last frame drawn, so that a tick with nothing changed draws nothing
  // (SkyvueDlgRenderFrame.cpp).
  bool m_frameCacheValid = false;
  FrameState m_lastFrame;
  int m_lastMipFilter = 0;
  int m_lastTexFilter = 0;
  IDirectDrawSurface7* m_lastLayers[6] = {};
  struct ExposureMemo {
    bool valid = false;
    FrameState in;
    float velocityIn = 0.0f, phaseIn = 0.0f;
    FrameState out;
    float velocityOut = 0.0f, phaseOut = 0.0f;
  } m_exposureMemo;

  // The software view last shown by Redraw, so that an unchanged one is not
  // rendered again (SkyvueDlgPanorama.cpp).
  bool m_softwareViewValid = false;
  SoftwareViewInputs m_softwareView;

  // The command line's files (SkyvueDlgStartup.cpp).
  LRESULT OnOpenStartupFiles(WPARAM wParam, LPARAM lParam);
  // File > "Compute Diffusemap from Environment" (SkyvueDlgComputeDiffuse.cpp).
  void OnComputeDiffusemap();

  DECLARE_MESSAGE_MAP()
};
