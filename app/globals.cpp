// The application object and the viewer's plain globals. The static objects
// live in several files and are ordered with init_priority: theApp 1001,
// g_environmentImage 1002 (image/environment_globals.cpp), g_renderWindow
// 1003 (render/d3d7windowmfc.cpp), g_envViewMatrix 1004; they are destroyed
// in reverse.
#include "app/globals.h"

#include "app/Skyvue.h"

__attribute__((init_priority(1001))) CSkyvueApp theApp;

FILE* g_debugLog = nullptr;
const char* g_debugLogDirectory = nullptr;
int g_updatingFovText = 0;
