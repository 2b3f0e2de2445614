// The application object and the framework entry.
#include "platform/win/win_app.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/win/dc.h"
#include "platform/win/window_backend.h"
#include "platform/win/wnd.h"

namespace {
// Tracks the current application object, which registers itself on construction and so must exist
// before AfxWinMain runs. AfxWinMain drives its start and end through the virtual methods. Profile
// settings are stored as text through the window backend, under keys built from section and entry.
CWinApp* g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) {
  // Without a name of its own the application is called after its executable.
  m_pszAppName = appName ? appName : program_invocation_short_name;
  // The object constructed last becomes the current one.
  g_app = this;
}

CWinApp::~CWinApp() {
  // An older object being destroyed must not unregister a newer one.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return ExitInstance(); }
int CWinApp::ExitInstance() { return 0; }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIconResource(id); }
void CWinApp::OnHelp() {}

// Keeps the pointer, not a copy, so the string must stay alive.
void CWinApp::SetRegistryKey(LPCTSTR company) { m_pszRegistryKey = company; }

namespace {
std::string ProfileKey(LPCTSTR section, LPCTSTR entry) {
  return std::string(section ? section : "") + "/" + (entry ? entry : "");
}
}  // namespace

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  std::string text;
  // Empty text needs its own test, as strtol would parse it to 0 with `end` at the terminator.
  if (!AfxGetBackend().ReadProfile(ProfileKey(section, entry), text) || text.empty()) return static_cast<UINT>(defaultValue);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12" gives 12, "12px" the default.
  return *end == '\0' ? static_cast<UINT>(value) : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  AfxGetBackend().WriteProfile(ProfileKey(section, entry), std::to_string(value));
  return TRUE;
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  std::string text;
  // A stored empty string counts as found and is returned instead of the default.
  if (!AfxGetBackend().ReadProfile(ProfileKey(section, entry), text)) return CString(defaultValue);
  return CString(text);
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  // A null value is stored as empty text; the entry is not removed.
  AfxGetBackend().WriteProfile(ProfileKey(section, entry), value ? value : "");
  return TRUE;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  // A failed start skips Run, but ExitInstance still supplies the exit code.
  if (!app->InitInstance()) return app->ExitInstance();
  // Run calls ExitInstance itself, so an override must do so too.
  return app->Run();
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  CWinApp* app = AfxGetApp();
  const char* caption = app && app->m_pszAppName ? app->m_pszAppName : "Error";
  return AfxGetBackend().RunMessageBox(AfxGetMainWnd(), text ? text : "", caption, type);
}
