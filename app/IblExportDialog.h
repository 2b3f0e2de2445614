// CIblExportDialog: the Export Image-Based Lighting dialog (template 141):
// the face size of the specular cube, the texel format of the cubes and the
// turn about the vertical axis. OK checks the size (a power of two from 16 to
// 2048) and keeps the dialog open with a message when it is not one; the
// turn is read with atof like every angle edit. Beyond the original program.
// Held by tests/app/IblExportDialog_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CIblExportDialog : public CDialog {
 public:
  explicit CIblExportDialog(CWnd* pParent);
  ~CIblExportDialog() override;

  int m_size = 256;
  bool m_float32 = false;
  double m_rotateDegrees = 0.0;
  CEdit m_sizeEdit;
  CEdit m_rotateEdit;
  CButton m_rgba16Radio;
  CButton m_rgba32Radio;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
};

// The message OK shows for a size that cannot be used.
constexpr const char* kIblSizeMessage = "The size must be a power of two from 16 to 2048.";
