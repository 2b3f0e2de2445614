// The headless session of the main window used by the viewer commands.
#include "tools/headless_viewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/globals.h"
#include "app/resource.h"
#include "app/resources.h"
#include "platform/win/user_input.h"
#include "platform/win/window_state.h"
#include "tools/cli_options.h"

void ViewerBackend::StateChanged(WindowState& state, WindowChange what) {
  HeadlessBackend::StateChanged(state, what);
  if (!m_progress || what != WindowChange::Text || state.parent) return;
  const char* marker = std::strstr(state.text.c_str(), " - rendering frame ");
  int frame = 0, count = 0;
  if (marker && std::sscanf(marker, " - rendering frame %d of %d", &frame, &count) == 2) {
    std::fprintf(stderr, "frame %d of %d\n", frame, count);
  }
}

HeadlessViewer::HeadlessViewer() = default;

HeadlessViewer::~HeadlessViewer() {
  if (m_dlg) {
    // Closing as a user would runs OnClose, which releases the layer textures.
    if (m_dlg->GetSafeHwnd()) UserCloseBox(m_dlg.get());
    if (m_dlg->GetSafeHwnd()) m_dlg->DestroyWindow();
    m_dlg.reset();
  }
  AfxSetBackend(nullptr);
  g_debugLogDirectory = nullptr;
  if (!m_logDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_logDir, ec);
  }
}

bool HeadlessViewer::Start() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "skyvue-cli-XXXXXX").string();
  if (ec) pattern = "/tmp/skyvue-cli-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    CliError("cannot create a temporary directory for debug.txt: " + std::string(std::strerror(errno)));
    return false;
  }
  m_logDir = pattern;
  g_debugLogDirectory = m_logDir.c_str();
  AfxSetBackend(&m_backend);
  AfxSetResourceTable(&SkyvueResourceTable());
  m_dlg = std::make_unique<CSkyvueDlg>();
  if (!m_dlg->Create(IDD_SKYVUE_DIALOG)) {
    CliError("cannot create the main window");
    return false;
  }
  return StepSucceeded("start-up");
}

void HeadlessViewer::Click(int controlId) { UserClickButton(m_dlg->GetDlgItem(controlId)); }

bool HeadlessViewer::Menu(unsigned commandId) { return UserMenuCommand(m_dlg.get(), commandId) != FALSE; }

bool IsViewerWarning(const std::string& text) {
  // Load Animation cut a count far beyond what the file holds, and loaded
  // the track anyway.
  return text.rfind("The animation file announces ", 0) == 0;
}

bool HeadlessViewer::StepSucceeded(const std::string& step) {
  // The errors of one step make one line: a command that failed says so
  // once, however many files it could not write.
  std::string errors;
  auto addError = [&errors](const std::string& text) { errors += (errors.empty() ? "" : "; ") + text; };
  const auto& boxes = m_backend.MessageBoxes();
  for (; m_messagesSeen < boxes.size(); ++m_messagesSeen) {
    // A message box of several lines (the message, then the file and the
    // reason) is one line here.
    std::string text = boxes[m_messagesSeen].text;
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ": ");
    if (IsViewerWarning(text)) {
      std::fprintf(stderr, "skyvue-cli: %s: warning: %s\n", step.c_str(), text.c_str());
    } else {
      addError(text);
    }
  }
  const auto& scriptErrors = m_backend.ScriptErrors();
  for (; m_scriptErrorsSeen < scriptErrors.size(); ++m_scriptErrorsSeen) addError(scriptErrors[m_scriptErrorsSeen]);
  if (errors.empty()) return true;
  std::fprintf(stderr, "skyvue-cli: %s: %s\n", step.c_str(), errors.c_str());
  return false;
}

bool CheckReadable(const std::string& path, std::string& error) {
  if (path == "-") return true;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "cannot read " + path + ": it is a directory";
    return false;
  }
  // A FIFO opened and closed here would lose what its writer sent: only
  // regular files are tried, the rest is asked.
  if (!S_ISREG(info.st_mode)) {
    if (::access(path.c_str(), R_OK) == 0) return true;
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

std::string ViewerInputPath(const std::string& path) { return path == "-" ? "/dev/stdin" : path; }

bool CheckDirectory(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  if (std::filesystem::exists(path, ec)) {
    error = "not a directory: " + path;
    return false;
  }
  // An output folder that does not exist yet is made, with its parents.
  if (!std::filesystem::create_directories(path, ec) && !std::filesystem::is_directory(path)) {
    error = "cannot create directory " + path + ": " + ec.message();
    return false;
  }
  return true;
}
