// The window layer as program code includes it: application object, windows,
// dialogs, controls, menus, device contexts and common dialogs.
#pragma once

#include "platform/win/accelerators.h"
#include "platform/win/afx_types.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/controls.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/message_map.h"
#include "platform/win/resources.h"
#include "platform/win/shellapi.h"
#include "platform/win/win_app.h"
#include "platform/win/winuser.h"
#include "platform/win/wnd.h"
