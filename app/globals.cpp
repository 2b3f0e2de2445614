// The application object and the viewer's plain globals. The static objects
// with constructors live in their subsystems' files and are ordered across
// files by init priority: theApp 1001, g_environmentImage 1002 (image),
// g_renderWindow 1003 (render), g_envViewMatrix 1004 (render).
#include "app/globals.h"

#include "app/Skyvue.h"

CSkyvueApp theApp __attribute__((init_priority(1001)));

FILE* g_debugLog = nullptr;
const char* g_debugLogDirectory = nullptr;
int g_updatingFovText = 0;
int g_mipFilter = 2;
int g_texFilter = 1;
