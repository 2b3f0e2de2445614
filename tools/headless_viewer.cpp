// The headless session of the main window used by the viewer commands.
#include "tools/headless_viewer.h"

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
  bool ok = true;
  const auto& boxes = m_backend.MessageBoxes();
  for (; m_messagesSeen < boxes.size(); ++m_messagesSeen) {
    // A message's second line (the file and the reason) joins the first, so
    // that each message stays one line.
    std::string text = boxes[m_messagesSeen].text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
      text.replace(at, 1, ": ");
    const bool warning = IsViewerWarning(text);
    std::fprintf(stderr, "skyvue-cli: %s: %s%s\n", step.c_str(), warning ? "warning: " : "", text.c_str());
    if (!warning) ok = false;
  }
  const auto& errors = m_backend.ScriptErrors();
  for (; m_scriptErrorsSeen < errors.size(); ++m_scriptErrorsSeen) {
    std::fprintf(stderr, "skyvue-cli: %s: %s\n", step.c_str(), errors[m_scriptErrorsSeen].c_str());
    ok = false;
  }
  return ok;
}

bool CheckReadable(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read " + path + ": it is a directory";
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
