// The headless backend: windows are state only. Modal dialogs, file and
// colour dialogs and message boxes are answered from a script, a queue of
// actions taken in order; message boxes are recorded and answered with their
// first button unless an answer is queued. Timers are recorded and fire only
// when a test or tool ticks them. Held by tests/platform/win/wnd_test.cpp.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/window_backend.h"

class HeadlessBackend : public WindowBackend {
 public:
  // Script. A dialog action receives the live dialog inside DoModal; it must
  // end it (press OK or Cancel, send Esc, ...).
  void QueueDialog(std::function<void(CDialog&)> action);
  void QueueFileDialog(std::string path);  // OK with this path
  void QueueFileDialogCancel();
  void QueueColor(COLORREF color);  // OK with this colour
  void QueueColorCancel();
  void QueueMessageBoxAnswer(int answer);
  size_t PendingActions() const { return m_script.size(); }
  // Mismatches between the script and what the program opened, in order.
  const std::vector<std::string>& ScriptErrors() const { return m_errors; }

  struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type;
    int answer;
  };
  struct ColorDialogRecord {
    COLORREF initial;
    DWORD flags;
  };
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
  const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
  const std::vector<ColorDialogRecord>& ColorDialogs() const { return m_colorDialogs; }
  const std::vector<UINT>& DialogsRun() const { return m_dialogsRun; }  // template IDs

  void SetKeyDown(int vKey, bool down);
  // Sends WM_TIMER for a running timer of `wnd`; FALSE when it has no such timer.
  BOOL FireTimer(CWnd& wnd, UINT_PTR id);
  // Delivers the messages posted so far.
  void DispatchPosted();
  // Forgets script, records, keys and posted messages.
  void Reset();

  // WindowBackend.
  void WindowCreated(CWnd& top) override;
  void WindowDestroyed(CWnd& top) override;
  void StateChanged(WindowState&, WindowChange) override {}
  void MenuChanged(WindowState&) override {}
  void ClientDrawn(WindowState&, const RECT&) override {}
  void Invalidate(WindowState&) override {}
  void FocusChanged(WindowState*) override {}
  void CaptureChanged(WindowState*) override {}
  void TimerChanged(WindowState&, UINT_PTR, UINT) override {}
  void PostMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  void RunModalLoop(CDialog& dialog) override;
  void EndModalLoop(CDialog&) override {}
  bool RunFileDialog(FileDialogRequest& request) override;
  bool RunColorDialog(COLORREF initial, DWORD flags, COLORREF& chosen) override;
  int RunMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type) override;
  SHORT AsyncKeyState(int vKey) override;

 private:
  enum class Kind { Dialog, File, Color, MessageBox };
  struct Action {
    Kind kind = Kind::Dialog;
    bool ok = true;
    std::string path;
    COLORREF color = 0;
    int answer = 0;
    std::function<void(CDialog&)> dialog;
  };
  struct Posted {
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Takes the next action when it is of `kind`; otherwise records the mismatch.
  bool Take(Kind kind, const std::string& what, Action& action);

  std::deque<Action> m_script;
  std::vector<std::string> m_errors;
  std::vector<MessageBoxRecord> m_messageBoxes;
  std::vector<FileDialogRequest> m_fileDialogs;
  std::vector<ColorDialogRecord> m_colorDialogs;
  std::vector<UINT> m_dialogsRun;
  std::map<int, bool> m_keys;
  std::deque<Posted> m_posted;
  std::vector<CWnd*> m_windows;  // live top-level windows, so posts to dead ones are dropped
};

// The built-in headless backend (the one in use unless another is installed).
HeadlessBackend& AfxHeadlessBackend();
