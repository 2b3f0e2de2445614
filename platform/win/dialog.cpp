// Dialog creation, data exchange and the modal loop's start and end.
#include "platform/win/dialog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win/win_app.h"
#include "platform/win/window_backend.h"

// Creates a dialog from its resource template and carries it from initialisation to its result.
// Create and DoModal share CreateAndInitialise; DoModal then gives control to the backend's loop
// until EndDialog or DestroyWindow sets m_modalEnded, and removes the window itself. A handler may
// destroy the window, so m_state is tested again after program code has run. OK and Cancel reach
// virtual handlers through the map below, so an override needs no map entry of its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (control.State()) return;
  CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
  if (!item) {
    // A control member without its control is a template fault the program cannot run with.
    std::fprintf(stderr, "DDX_Control: dialog %d has no control %d\n", pDX->m_pDlgWnd->GetDlgCtrlID(), id);
    std::abort();
  }
  control.Attach(item->State());
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate) { m_pParentWnd = pParentWnd; }

CDialog::~CDialog() {
  if (m_ownedState) FreeOwnedState();
}

BOOL CDialog::CreateAndInitialise(UINT nIDTemplate, CWnd* pParentWnd, bool modal) {
  const DialogTemplate* t = FindDialogTemplate(nIDTemplate);
  if (!t) {
    std::fprintf(stderr, "dialog template %u is not in the resource table\n", nIDTemplate);
    return FALSE;
  }
  m_nIDTemplate = nIDTemplate;
  if (!CreateFromTemplate(*t, pParentWnd ? pParentWnd : m_pParentWnd)) return FALSE;
  // Cleared before OnInitDialog, which may already call EndDialog; clearing these later would lose
  // that result.
  m_modalEnded = false;
  m_nModalResult = -1;
  m_state->visible = true;
  m_state->modal = modal;
  // When OnInitDialog returns FALSE, the focus it has set is kept.
  if (OnInitDialog()) {
    WindowState* first = m_state ? FirstFocusableControl(m_state) : nullptr;
    if (first) SetFocusState(first);
    else if (m_state) SetFocusState(m_state);
  }
  if (m_state) AfxGetBackend().WindowCreated(*this);
  return m_state != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return CreateAndInitialise(nIDTemplate, pParentWnd, false);
}

INT_PTR CDialog::DoModal() {
  if (!CreateAndInitialise(m_nIDTemplate, m_pParentWnd, true)) return -1;
  m_modalRunning = true;
  // EndDialog during initialisation finds m_modalRunning false and stores just its result and
  // flag; the loop is then skipped and that result returned.
  if (!m_modalEnded) AfxGetBackend().RunModalLoop(*this);
  m_modalRunning = false;
  // Calls the base version directly, so a derived dialog's DestroyWindow override does not run
  // here.
  if (m_state) CWnd::DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_modalEnded = true;
  if (m_modalRunning) AfxGetBackend().EndModalLoop(*this);
}

BOOL CDialog::DestroyWindow() {
  if (!m_state) return FALSE;
  // Releases the loop when the window goes before EndDialog was called; m_nModalResult is then
  // still -1, which DoModal returns.
  if (m_modalRunning && !m_modalEnded) {
    m_modalEnded = true;
    AfxGetBackend().EndModalLoop(*this);
  }
  return CWnd::DestroyWindow();
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (!m_state) return FALSE;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

UINT CDialog::GetDefID() const {
  if (m_state)
    for (auto& child : m_state->children)
      if (child->IsButtonKind(BS_DEFPUSHBUTTON)) return static_cast<UINT>(child->id);
  return IDOK;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CWnd::OnCommand(wParam, lParam, result)) return TRUE;
  // Commands the window does not handle go on to the application object.
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(LOWORD(wParam), HIWORD(wParam), result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Takes the route of a Cancel click, so closing the window runs an overridden OnCancel too.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

WindowState* FirstFocusableControl(WindowState* dialog) {
  for (auto& child : dialog->children)
    if (child->TakesFocus()) return child.get();
  return nullptr;
}
