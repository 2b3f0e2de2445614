// The environment's view of the last frame: the camera rotation without
// translation, written by every frame before the objects are drawn. Its
// inverse maps camera-space normals and reflection vectors back to cube-map
// directions. Row-vector matrix, left-handed look-at (see frame_renderer.h).
// Held by tests/render/frame_renderer_test.cpp.
#pragma once

#include "platform/api/d3dtypes.h"

// Static object 1004, after theApp, g_environmentImage and g_renderWindow.
extern D3DMATRIX g_envViewMatrix;
