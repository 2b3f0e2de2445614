// Resources as data: dialog templates, menus, string tables and icons are C++
// tables that a program hands to the window layer once (AfxSetResourceTable).
// Dialog units convert to pixels with base units 6 × 13, rounded to nearest
// like MulDiv: x_px = round(x_du · 6 / 4), y_px = round(y_du · 13 / 8).
// Held by tests/platform/win/resources_test.cpp.
#pragma once

#include <cstddef>

#include "platform/win/winuser.h"

// Window classes a template can name.
enum class ControlClass { Button, Edit, Static, Trackbar, Dialog, StatusBar };

struct ControlTemplate {
  ControlClass cls;
  const char* text;  // caption, edit text, or "" for none
  int id;            // -1 for controls without an ID (IDC_STATIC)
  int x, y, cx, cy;  // dialog units, relative to the dialog's client area
  DWORD style;       // WS_*, BS_*, ES_*, SS_*, TBS_* (WS_CHILD is implied)
  int iconId = 0;    // SS_ICON statics: the icon resource shown
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  const char* fontName;
  int fontPoints;
  int cx, cy;  // client size in dialog units
  DWORD style;
  UINT menuId;  // 0 for none
  const ControlTemplate* controls;
  size_t controlCount;
};

// A menu as a flat list in resource order: MF_POPUP opens a pop-up whose items
// follow, MF_END marks the last item of its pop-up (or of the menu bar).
struct MenuItemTemplate {
  UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END
  UINT id;
  const char* text;
};

struct MenuTemplate {
  UINT id;
  const MenuItemTemplate* items;
  size_t itemCount;
};

struct StringResource {
  UINT id;
  const char* text;
};

// Icon pixels 0x00RRGGBB row by row from the top; `mask` 1 marks transparent pixels.
struct IconResource {
  UINT id;
  int width, height;
  const DWORD* pixels;
  const BYTE* mask;
};

// Keyboard accelerators: a key with its modifiers that sends a command, as
// an ACCELERATORS resource does (FVIRTKEY entries only).
struct ACCEL {
  BYTE fVirt;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD key;    // virtual-key code
  WORD cmd;
};

struct AcceleratorTemplate {
  UINT id;
  const ACCEL* entries;
  size_t entryCount;
};

struct ResourceTable {
  const DialogTemplate* const* dialogs;
  size_t dialogCount;
  const MenuTemplate* const* menus;
  size_t menuCount;
  const StringResource* strings;
  size_t stringCount;
  const IconResource* const* icons;
  size_t iconCount;
  const AcceleratorTemplate* const* accelerators = nullptr;
  size_t acceleratorCount = 0;
};

// The table the lookups below search; nullptr clears it.
void AfxSetResourceTable(const ResourceTable* table);
const ResourceTable* AfxGetResourceTable();
const DialogTemplate* FindDialogTemplate(UINT id);
const MenuTemplate* FindMenuTemplate(UINT id);
const IconResource* FindIconResource(UINT id);
const char* FindStringResource(UINT id);  // nullptr when absent
const AcceleratorTemplate* FindAcceleratorTemplate(UINT id);

int DialogUnitsToPixelsX(int du);
int DialogUnitsToPixelsY(int du);
