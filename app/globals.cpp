// The static objects of the program, constructed in this order: the
// application object first. Objects with constructors are defined in this
// one file so that their order is the order of definition.
#include "app/globals.h"

#include "app/Skyvue.h"
#include "image/float_image.h"

CSkyvueApp theApp;
FloatImage g_environmentImage;

FILE* g_debugLog = nullptr;
const char* g_debugLogDirectory = nullptr;
int g_updatingFovText = 0;
int g_mipFilter = 2;
int g_texFilter = 1;
