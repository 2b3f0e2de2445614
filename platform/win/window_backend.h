// The interface through which the window layer realises windows: the headless
// backend keeps them as state driven by a script, the Qt backend shows them.
// Every call happens on the one user-interface thread.
// Held by tests/platform/win/wnd_test.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/afx_types.h"

class CWnd;
class CDialog;
struct WindowState;

// What changed in a window's state, so a backend refreshes only that.
enum class WindowChange { Text, Check, Enabled, Visible, Slider, Icon, Iconic, Geometry, AcceptFiles };

struct FileDialogRequest {
  bool open = true;
  bool folder = false;  // a folder picker: chosenPath is a folder
  std::string title;       // empty: "Open" or "Save As"
  std::string initialDir;  // empty: the backend's choice
  std::string defaultExtension;
  std::string initialName;
  std::string filter;  // "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
  DWORD flags = 0;
  std::string chosenPath;  // set when the dialog ends with OK
};

struct FilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // "*.hdr", ...
};
// Splits an MFC filter string into its entries; a malformed tail is dropped.
std::vector<FilterEntry> ParseFileFilter(const std::string& filter);

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // A top-level window and its controls exist and are initialised; show them.
  virtual void WindowCreated(CWnd& top) = 0;
  // The window's state tree is about to be freed.
  virtual void WindowDestroyed(CWnd& top) = 0;
  virtual void StateChanged(WindowState& state, WindowChange what) = 0;
  // A control joined a window (created at run time, or moved by SetParent),
  // or is about to leave one.
  virtual void ControlAdded(WindowState& /*control*/) {}
  virtual void ControlRemoved(WindowState& /*control*/) {}
  virtual void MenuChanged(WindowState& top) = 0;
  // Pixels of the client target changed inside `rect`.
  virtual void ClientDrawn(WindowState& top, const RECT& rect) = 0;
  virtual void Invalidate(WindowState& top) = 0;
  // Brings what the window shows on screen up to date now, inside a handler
  // that runs for long, without dispatching any waiting message.
  virtual void ShowNow(WindowState& /*top*/) {}
  virtual void FocusChanged(WindowState* focus) = 0;
  virtual void CaptureChanged(WindowState* capture) = 0;
  // `elapse` 0 means the timer was killed.
  virtual void TimerChanged(WindowState& top, UINT_PTR id, UINT elapse) = 0;
  virtual void PostMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Runs until the dialog has ended (CDialog::IsModalEnded); timers keep firing.
  virtual void RunModalLoop(CDialog& dialog) = 0;
  virtual void EndModalLoop(CDialog& dialog) = 0;

  // Common dialogs: TRUE for OK.
  virtual bool RunFileDialog(FileDialogRequest& request) = 0;
  virtual bool RunColorDialog(COLORREF initial, DWORD flags, COLORREF& chosen) = 0;
  virtual int RunMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type) = 0;

  virtual SHORT AsyncKeyState(int vKey) = 0;

  // The application's profile (CWinApp::GetProfileString and kin), kept
  // between runs where the backend can; `key` is "section/entry".
  virtual bool ReadProfile(const std::string& key, std::string& value);
  virtual void WriteProfile(const std::string& key, const std::string& value);

 protected:
  std::map<std::string, std::string> m_profile;  // kept for the run only
};

// The backend in use; the headless backend until a program installs another.
WindowBackend& AfxGetBackend();
// Installs `backend` (nullptr restores the built-in headless backend).
void AfxSetBackend(WindowBackend* backend);
