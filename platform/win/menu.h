// CMenu: a menu bar, a pop-up or a system menu. Positions count from 0 and
// include separators; MF_BYCOMMAND searches pop-ups too, as Win32 does.
// Held by tests/platform/win/menu_test.cpp.
#pragma once

#include "platform/win/afx_types.h"
#include "platform/win/window_state.h"

class CMenu {
 public:
  CMenu() = default;
  explicit CMenu(HMENU menu) : m_hMenu(menu) {}
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // A menu of its own from a template of the resource table.
  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCTSTR newItem = nullptr);
  // Returns the previous check state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF when no such item.
  UINT CheckMenuItem(UINT idCheckItem, UINT check);
  // Removes an item (a pop-up with its items); FALSE when there is none.
  BOOL DeleteMenu(UINT position, UINT flags);
  UINT EnableMenuItem(UINT idEnableItem, UINT enable);
  // The item's flags (MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP), or 0xFFFFFFFF.
  UINT GetMenuState(UINT id, UINT flags) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int pos) const;  // 0 for separators, 0xFFFFFFFF for pop-ups and bad positions
  int GetMenuString(UINT idItem, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int pos) const;

 private:
  MenuItemState* FindItem(UINT idOrPos, UINT flags) const;
  void Changed() const;

  HMENU m_hMenu = nullptr;
  std::unique_ptr<MenuState> m_owned;  // menus made by LoadMenu / CreatePopupMenu
};

// The CMenu that wraps `menu` for as long as the menu exists.
CMenu* MenuWrapper(MenuState* menu);
// Finds a command item anywhere in `menu`; nullptr when none.
MenuItemState* FindMenuCommand(MenuState* menu, UINT id);
