// A session of the viewer's main window without a screen, for the commands
// that drive the program's own handlers: the headless backend answers the
// dialogs from the command line, "debug.txt" goes to a temporary directory
// that is removed afterwards, and every message box the handlers show is
// reported as one line on stderr. Held by tests/tools/headless_viewer_test.cpp.
#pragma once

#include <memory>
#include <string>

#include "app/SkyvueDlg.h"
#include "platform/win/headless_backend.h"

// The built-in headless backend's behaviour, plus the export progress: the
// window's caption while Render... runs ("... - rendering frame i of n") is
// echoed as "frame i of n" on stderr when progress is on.
class ViewerBackend : public HeadlessBackend {
 public:
  void StateChanged(WindowState& state, WindowChange what) override;
  void SetProgress(bool on) { m_progress = on; }

 private:
  bool m_progress = false;
};

class HeadlessViewer {
 public:
  HeadlessViewer();
  ~HeadlessViewer();
  HeadlessViewer(const HeadlessViewer&) = delete;
  HeadlessViewer& operator=(const HeadlessViewer&) = delete;

  // Creates the log directory and the main window; false after printing the
  // reason as one line on stderr.
  bool Start();

  CSkyvueDlg& Dlg() { return *m_dlg; }
  ViewerBackend& Backend() { return m_backend; }

  // A click on a control of the main window, hidden ones included.
  void Click(int controlId);
  // A menu-bar command; false when the menu has no such item.
  bool Menu(unsigned commandId);

  // Reports on stderr, as one line "skyvue-cli: <step>: <text>; <text>...",
  // the message boxes shown and the dialogs the script did not expect since
  // the last call (a box of several lines becomes one, its lines joined by
  // ": "). True when none of them was an error: the viewer's messages report
  // failures, except the warnings of IsViewerWarning, which are printed on
  // lines of their own as "<step>: warning: <text>".
  bool StepSucceeded(const std::string& step);

  const std::string& LogDirectory() const { return m_logDir; }

 private:
  ViewerBackend m_backend;
  std::string m_logDir;
  std::unique_ptr<CSkyvueDlg> m_dlg;
  size_t m_messagesSeen = 0;
  size_t m_scriptErrorsSeen = 0;
};

// Message boxes after which the command went on: the viewer did its work.
bool IsViewerWarning(const std::string& text);

// True when `path` names a file that can be opened for reading ("-" is
// standard input; a FIFO is not opened, so nothing its writer sends is
// lost); otherwise false with `error` set to one line that names it.
bool CheckReadable(const std::string& path, std::string& error);
// The name the viewer's file dialogs are answered with: "-" (standard input)
// becomes /dev/stdin, which the program's readers take front to back.
std::string ViewerInputPath(const std::string& path);
// True when `path` is a directory, made (with its parents) when it did not
// exist; otherwise (a file of that name, no permission) false with `error` set.
bool CheckDirectory(const std::string& path, std::string& error);
