// Keyboard accelerators: tables from the resource table, translated before
// the dialog manager sees a key (the window's PreTranslateMessage calls
// TranslateAccelerator), and the key names menus show beside their items.
// Held by tests/platform/win/accelerators_test.cpp.
#pragma once

#include <string>

#include "platform/win/resources.h"

using HACCEL = const AcceleratorTemplate*;

// nullptr when the resource table has no such table.
HACCEL LoadAccelerators(UINT id);

// A WM_KEYDOWN whose key and held modifiers (GetAsyncKeyState of Shift,
// Control and Alt; all three must match) are in the table sends WM_COMMAND
// with the entry's command and notification code 1 to `hwnd`; returns 1 then,
// 0 otherwise.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// "Ctrl+Shift+O" for the first entry of any table that sends `cmd`; empty
// when none does.
std::string AcceleratorText(UINT cmd);
