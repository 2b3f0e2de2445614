// CSkyvueDlg: the main window (template 102, menu 134, icon 128) and at the
// same time the viewer state. Angles are radians in the members and degrees in
// the edits. This header declares every member; the definitions are split by
// topic over SkyvueDlg*.cpp files, and each topic file may keep its message-map
// rows in a section of its own (DECLARE_MESSAGE_MAP_SECTION below, listed in
// the map in SkyvueDlg.cpp). Held by tests/app/SkyvueDlg_test.cpp.
#pragma once

#include "camera/vec3.h"
#include "platform/d3d/d3dtypes.h"
#include "platform/win/afxwin.h"

class CSkyvueDlg : public CDialog {
 public:
  explicit CSkyvueDlg(CWnd* pParent = nullptr);
  ~CSkyvueDlg() override;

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

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  // Start-up and shutdown (SkyvueDlg.cpp).
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnFileExit();
  void OnHelpAbout();
  // Step 9 of OnInitDialog: the Direct3D scene resources (SkyvueDlgScene.cpp).
  void CreateSceneResourcesIfReady();

  DECLARE_MESSAGE_MAP()
};
