// Menu items, check marks and the notification of the window that shows them.
#include "platform/win/menu.h"

#include "platform/win/window_backend.h"

// Reads and edits menu trees held as MenuState, where an item carries either a command or a pop-up
// with items of its own. The editing calls find their item by ID or position, alter its flags or
// the list, then call Changed so that the window showing the menu is told. A CMenu owns its tree
// only after LoadMenu or CreatePopupMenu; the ones made by MenuWrapper are owned by the menu they
// point to.
CMenu::~CMenu() = default;

CMenu* MenuWrapper(MenuState* menu) {
  if (!menu) return nullptr;
  if (!menu->wrapper) menu->wrapper = std::make_unique<CMenu>(menu);
  return menu->wrapper.get();
}

// Searches depth first in item order, so the first of several equal IDs wins. A pop-up itself is
// not matched, just the commands inside it.
MenuItemState* FindMenuCommand(MenuState* menu, UINT id) {
  if (!menu) return nullptr;
  for (MenuItemState& item : menu->items) {
    if (item.popup) {
      if (MenuItemState* found = FindMenuCommand(item.popup.get(), id)) return found;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

BOOL CMenu::LoadMenu(UINT id) {
  const MenuTemplate* t = FindMenuTemplate(id);
  if (!t) return FALSE;
  // Replaces a menu this object already owned; a missing template has returned above and left that
  // menu in place.
  m_owned = BuildMenuFromTemplate(*t);
  m_hMenu = m_owned.get();
  return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu() {
  m_owned = std::make_unique<MenuState>();
  m_hMenu = m_owned.get();
  return TRUE;
}

MenuItemState* CMenu::FindItem(UINT idOrPos, UINT flags) const {
  if (!m_hMenu) return nullptr;
  if (flags & MF_BYPOSITION) {
    // The position is unsigned, so a -1 from the caller becomes a huge value and fails here too.
    if (idOrPos >= m_hMenu->items.size()) return nullptr;
    return &m_hMenu->items[idOrPos];
  }
  return FindMenuCommand(m_hMenu, idOrPos);
}

// The window is read from the root, so the walk climbs through parent first. A menu not attached
// to a window changes without notice to the backend.
void CMenu::Changed() const {
  MenuState* root = m_hMenu;
  while (root && root->parent) root = root->parent;
  if (root && root->window) AfxGetBackend().MenuChanged(*root->window->TopLevel());
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCTSTR newItem) {
  if (!m_hMenu) return FALSE;
  MenuItemState item;
  item.flags = flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED);
  if (!(flags & MF_SEPARATOR)) {
    item.id = static_cast<UINT>(idNewItem);
    item.text = newItem ? newItem : "";
  }
  m_hMenu->items.push_back(std::move(item));
  Changed();
  return TRUE;
}

UINT CMenu::CheckMenuItem(UINT idCheckItem, UINT check) {
  MenuItemState* item = FindItem(idCheckItem, check);
  if (!item) return 0xFFFFFFFFu;
  UINT previous = item->flags & MF_CHECKED;
  // The old mark is cleared before the new one is copied in; other flags stay, and the
  // MF_BYPOSITION bit in check is kept out of the item.
  item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  Changed();
  return previous;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
  if (!m_hMenu) return FALSE;
  MenuState* owner = m_hMenu;
  size_t index = 0;
  if (flags & MF_BYPOSITION) {
    if (position >= owner->items.size()) return FALSE;
    index = position;
  } else {
    MenuItemState* item = FindMenuCommand(m_hMenu, position);
    if (!item) return FALSE;
    // The item may sit in a pop-up: find the menu that holds it.
    std::vector<MenuState*> open{m_hMenu};
    owner = nullptr;
    while (!open.empty() && !owner) {
      MenuState* menu = open.back();
      open.pop_back();
      for (size_t i = 0; i < menu->items.size(); ++i) {
        // Compared by address, not ID, so with duplicate IDs the item removed is the one
        // FindMenuCommand chose.
        if (&menu->items[i] == item) {
          owner = menu;
          index = i;
          break;
        }
        if (menu->items[i].popup) open.push_back(menu->items[i].popup.get());
      }
    }
    if (!owner) return FALSE;
  }
  owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
  Changed();
  return TRUE;
}

UINT CMenu::EnableMenuItem(UINT idEnableItem, UINT enable) {
  MenuItemState* item = FindItem(idEnableItem, enable);
  if (!item) return 0xFFFFFFFFu;
  UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  Changed();
  return previous;
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const {
  MenuItemState* item = FindItem(id, flags);
  if (!item) return 0xFFFFFFFFu;
  UINT state = item->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
  // The item count goes above the low byte: a pop-up with 3 items adds 0x300 and MF_POPUP.
  if (item->popup) state |= MF_POPUP | (static_cast<UINT>(item->popup->items.size()) << 8);
  return state;
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const {
  if (!m_hMenu || pos < 0 || pos >= GetMenuItemCount()) return 0xFFFFFFFFu;
  const MenuItemState& item = m_hMenu->items[static_cast<size_t>(pos)];
  if (item.popup) return 0xFFFFFFFFu;
  if (item.flags & MF_SEPARATOR) return 0;
  return item.id;
}

int CMenu::GetMenuString(UINT idItem, CString& text, UINT flags) const {
  MenuItemState* item = FindItem(idItem, flags);
  // An item that is not found empties text, and the length returned is 0.
  text = item ? item->text.c_str() : "";
  return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int pos) const {
  if (!m_hMenu || pos < 0 || pos >= GetMenuItemCount()) return nullptr;
  return MenuWrapper(m_hMenu->items[static_cast<size_t>(pos)].popup.get());
}
