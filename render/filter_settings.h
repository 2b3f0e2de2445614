// The texture filters chosen from the Display menu, read by every exposure
// set-up: g_texFilter for magnification and minification (1 point, 2 linear)
// and g_mipFilter for the mip filter (1 none, 2 point). They belong to the
// viewer state; they live here because the render library applies them.
#pragma once

extern int g_texFilter;  // starts at 1, point sampling
extern int g_mipFilter;  // starts at 2, nearest mip level
