// The headless backend's script, records, timers and posted messages.
#include "platform/win/headless_backend.h"

#include <algorithm>
#include <filesystem>

#include "platform/win/dialog.h"

namespace {
// Answers modal dialogs, file and colour dialogs and message boxes without a user, from actions
// queued beforehand. Take hands the front action to a request of the same kind only, so actions
// must be queued in the order in which the program will ask for them. Posted messages wait in
// m_posted until DispatchPosted runs, either directly or from RunModalLoop. AfxGetBackend falls
// back to this backend while g_installed is null; an installed backend is not owned and must
// outlive its use.
WindowBackend* g_installed = nullptr;

// The mask removes icon and default-button bits, so MB_YESNO combined with an icon still gives
// IDYES. Types without a case, such as MB_OKCANCEL, give IDOK.
int FirstButtonOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

// Indexed by the value of Kind, so the names must keep the enumerators' order, from 0 for Dialog
// to 3 for MessageBox.
const char* KindName(int kind) {
  static const char* const names[] = {"a dialog", "a file dialog", "a colour dialog", "a message box"};
  return names[kind];
}
}  // namespace

HeadlessBackend& AfxHeadlessBackend() {
  static HeadlessBackend backend;
  return backend;
}

WindowBackend& AfxGetBackend() { return g_installed ? *g_installed : AfxHeadlessBackend(); }
void AfxSetBackend(WindowBackend* backend) { g_installed = backend; }

void HeadlessBackend::QueueDialog(std::function<void(CDialog&)> action) {
  Action a;
  a.kind = Kind::Dialog;
  a.dialog = std::move(action);
  m_script.push_back(std::move(a));
}

void HeadlessBackend::QueueFileDialog(std::string path) {
  Action a;
  a.kind = Kind::File;
  a.path = std::move(path);
  m_script.push_back(std::move(a));
}

void HeadlessBackend::QueueFileDialogCancel() {
  Action a;
  a.kind = Kind::File;
  a.ok = false;
  m_script.push_back(std::move(a));
}

void HeadlessBackend::QueueColor(COLORREF color) {
  Action a;
  a.kind = Kind::Color;
  a.color = color;
  m_script.push_back(std::move(a));
}

void HeadlessBackend::QueueColorCancel() {
  Action a;
  a.kind = Kind::Color;
  a.ok = false;
  m_script.push_back(std::move(a));
}

void HeadlessBackend::QueueMessageBoxAnswer(int answer) {
  Action a;
  a.kind = Kind::MessageBox;
  a.answer = answer;
  m_script.push_back(std::move(a));
}

bool HeadlessBackend::Take(Kind kind, const std::string& what, Action& action) {
  // A mismatched action stays at the front for a later request. An unscripted message box is no
  // error, because RunMessageBox has a default answer.
  if (m_script.empty() || m_script.front().kind != kind) {
    std::string next = m_script.empty() ? "nothing" : KindName(static_cast<int>(m_script.front().kind));
    if (kind != Kind::MessageBox) m_errors.push_back(what + " opened, but the script had " + next + " next");
    return false;
  }
  action = std::move(m_script.front());
  m_script.pop_front();
  return true;
}

void HeadlessBackend::SetKeyDown(int vKey, bool down) { m_keys[vKey] = down; }

SHORT HeadlessBackend::AsyncKeyState(int vKey) {
  auto it = m_keys.find(vKey);
  // As in Win32, the top bit marks a held key, which makes the SHORT negative.
  return (it != m_keys.end() && it->second) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL HeadlessBackend::FireTimer(CWnd& wnd, UINT_PTR id) {
  if (!wnd.State() || !wnd.State()->timers.count(id)) return FALSE;
  wnd.SendMessage(WM_TIMER, id, 0);
  return TRUE;
}

void HeadlessBackend::WindowCreated(CWnd& top) { m_windows.push_back(&top); }

void HeadlessBackend::WindowDestroyed(CWnd& top) {
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &top), m_windows.end());
  // Posts hold a bare CWnd pointer; dropping those for this window keeps DispatchPosted from using
  // it later.
  m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(), [&top](const Posted& p) { return p.wnd == &top; }),
                 m_posted.end());
}

void HeadlessBackend::PostMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  m_posted.push_back({&wnd, message, wParam, lParam});
}

void HeadlessBackend::DispatchPosted() {
  while (!m_posted.empty()) {
    // Copied and removed before sending, since the handler may post more or destroy a window, and
    // both change the queue. Messages it posts are delivered in this same run.
    Posted p = m_posted.front();
    m_posted.pop_front();
    if (p.wnd->State()) p.wnd->SendMessage(p.message, p.wParam, p.lParam);
  }
}

void HeadlessBackend::RunModalLoop(CDialog& dialog) {
  m_dialogsRun.push_back(dialog.GetTemplateId());
  std::string what = "dialog " + std::to_string(dialog.GetTemplateId());
  Action action;
  bool scripted = Take(Kind::Dialog, what, action);
  if (scripted && action.dialog) action.dialog(dialog);
  DispatchPosted();
  // An unfinished dialog is cancelled so that DoModal gets a result. Without a scripted action,
  // Take has already recorded the error.
  if (!dialog.IsModalEnded()) {
    if (scripted) m_errors.push_back(what + " was left open by its script action");
    dialog.EndDialog(IDCANCEL);
  }
}

bool HeadlessBackend::RunFileDialog(FileDialogRequest& request) {
  // Recorded before the script is consulted, so cancelled and refused requests are listed too.
  m_fileDialogs.push_back(request);
  Action action;
  const char* what = request.folder ? "a folder dialog" : request.open ? "an open-file dialog" : "a save-file dialog";
  if (!Take(Kind::File, what, action)) return false;
  if (!action.ok) return false;
  std::error_code ec;
  // This overload of exists does not throw; a path that cannot be examined counts as missing.
  if (request.open && (request.flags & OFN_FILEMUSTEXIST) && !std::filesystem::exists(action.path, ec)) {
    // The real dialog refuses a missing file; the script asked for the impossible.
    m_errors.push_back("the open-file dialog cannot accept the missing file " + action.path);
    return false;
  }
  request.chosenPath = action.path;
  m_fileDialogs.back().chosenPath = action.path;
  return true;
}

bool HeadlessBackend::RunColorDialog(COLORREF initial, DWORD flags, COLORREF& chosen) {
  m_colorDialogs.push_back({initial, flags});
  Action action;
  if (!Take(Kind::Color, "a colour dialog", action) || !action.ok) return false;
  chosen = action.color;
  return true;
}

int HeadlessBackend::RunMessageBox(CWnd*, const std::string& text, const std::string& caption, UINT type) {
  Action action;
  int answer = Take(Kind::MessageBox, "a message box", action) ? action.answer : FirstButtonOf(type);
  m_messageBoxes.push_back({text, caption, type, answer});
  return answer;
}

// Also empties the profile values kept in WindowBackend, but leaves m_windows, whose entries go in
// WindowDestroyed.
void HeadlessBackend::Reset() {
  m_script.clear();
  m_errors.clear();
  m_messageBoxes.clear();
  m_fileDialogs.clear();
  m_colorDialogs.clear();
  m_dialogsRun.clear();
  m_keys.clear();
  m_posted.clear();
  m_profile.clear();
}

// An absent key leaves value untouched, so a default set by the caller survives.
bool WindowBackend::ReadProfile(const std::string& key, std::string& value) {
  auto it = m_profile.find(key);
  if (it == m_profile.end()) return false;
  value = it->second;
  return true;
}

void WindowBackend::WriteProfile(const std::string& key, const std::string& value) { m_profile[key] = value; }
