// CCameraPanel: the modeless "Camera and Keyframes" tool window (template
// 140). It shows the main window's hidden camera, keyframe and panorama
// controls themselves: while it is open they are its children (SetParent),
// so they keep their IDs, members and state, and every command they send is
// passed on to the main window, whose handlers run unchanged. Closing gives
// them back, hidden, at their template places. Its position and whether it is
// open are kept in the profile. Held by tests/app/CameraPanel_test.cpp.
#pragma once

#include <vector>

#include "platform/win/afxwin.h"

class CCameraPanel : public CDialog {
 public:
  // `owner`: the main window whose controls the panel shows.
  explicit CCameraPanel(CWnd* owner);
  ~CCameraPanel() override;

  // Creates the window beside the owner (or where it was last) and moves the
  // controls in; an open panel stays as it is. FALSE when it cannot be made.
  BOOL Open();
  // Gives the controls back and destroys the window. `remember` records in
  // the profile that the panel is closed (not so when the program ends).
  void Close(bool remember);
  bool IsOpen() const { return m_state != nullptr; }

  // The controls the panel shows, with their places in it (dialog units).
  struct Place {
    int id;
    int x, y, cx, cy;
  };
  static const std::vector<Place>& Places();

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnMove(int x, int y);

  DECLARE_MESSAGE_MAP()

 private:
  struct Lent {
    CWnd* control;
    CRect rect;  // where it sat in the owner
    bool visible;
  };
  CWnd* m_owner;
  std::vector<Lent> m_lent;
};

// Profile section and entries of the panel.
constexpr const char* kCameraPanelSection = "Camera and Keyframes";
// The main window posts it to itself to reopen a panel left open last time.
constexpr unsigned kReopenCameraPanelMessage = 0x8000 + 2;  // WM_APP + 2
