// Globals of the viewer application: the debug log, the guard of the
// field-of-view edits and the texture filter values of the Display menu.
// Held by tests/app/SkyvueDlg_test.cpp.
#pragma once

#include <cstdio>

// "debug.txt", opened by the main window's constructor; nullptr when it could not be created.
extern FILE* g_debugLog;
// The directory the constructor creates "debug.txt" in; nullptr or "" for the current directory.
extern const char* g_debugLogDirectory;
// 1 while the program itself writes the field-of-view edits, so their change handlers do nothing.
extern int g_updatingFovText;
// D3DTSS_MIPFILTER value: 1 none, 2 point.
extern int g_mipFilter;
// D3DTSS_MAGFILTER / D3DTSS_MINFILTER value: 1 point, 2 linear.
extern int g_texFilter;
