// Qt key codes and mouse buttons translated to Win32 virtual keys and mouse
// key flags. Held by tests/platform/qt/qt_backend_test.cpp.
#pragma once

#include <QMouseEvent>
#include <Qt>

#include "platform/win/winuser.h"

// 0 for keys without a virtual-key code here.
UINT VirtualKeyFromQt(int qtKey);
// MK_* flags of a mouse event: buttons held (after the event) and modifiers.
UINT MouseFlagsFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
