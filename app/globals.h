// Globals of the viewer application: the debug log, the guard of the
// field-of-view edits; the environment image and the filter values come
// from the image and render libraries.
// Held by tests/app/SkyvueDlg_test.cpp.
#pragma once

#include <cstdio>

#include "image/environment_globals.h"
#include "render/filter_settings.h"

// "debug.txt", opened by the main window's constructor; nullptr when it could not be created.
extern FILE* g_debugLog;
// The directory the constructor creates "debug.txt" in; nullptr or "" for the current directory.
extern const char* g_debugLogDirectory;
// 1 while the program itself writes the field-of-view edits, so their change handlers do nothing.
extern int g_updatingFovText;
