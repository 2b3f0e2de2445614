// CDialog: a window made from a dialog template, run modally (DoModal) or
// created modeless for tests and tools (Create). Data exchange binds control
// members to the template's controls. IDOK and IDCANCEL commands call OnOK and
// OnCancel; WM_CLOSE ends the dialog through OnCancel.
// Held by tests/platform/win/dialog_test.cpp.
#pragma once

#include "platform/win/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Attaches `control` to the dialog's control `id` (once; later calls do nothing).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog until EndDialog or DestroyWindow; returns the EndDialog
  // result, IDCANCEL... or -1 when the template is missing or the window was destroyed.
  virtual INT_PTR DoModal();
  // Creates the window and initialises it without a modal loop: a modeless
  // window beside its parent, which keeps taking input.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  BOOL DestroyWindow() override;

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  UINT GetTemplateId() const { return m_nIDTemplate; }
  bool IsModalRunning() const { return m_modalRunning; }
  bool IsModalEnded() const { return m_modalEnded; }
  int GetModalResult() const { return m_nModalResult; }
  // The ID Enter clicks: the template's default push button, else IDOK.
  UINT GetDefID() const;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate = 0;
  int m_nModalResult = -1;

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateAndInitialise(UINT nIDTemplate, CWnd* pParentWnd, bool modal);
  bool m_modalRunning = false;
  bool m_modalEnded = false;
};

// The first visible, enabled WS_TABSTOP control of a dialog, in template order.
WindowState* FirstFocusableControl(WindowState* dialog);
