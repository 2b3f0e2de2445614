// Start-up values of the Display menu's filter choices.
#include "render/filter_settings.h"

int g_texFilter = 1;
int g_mipFilter = 2;
