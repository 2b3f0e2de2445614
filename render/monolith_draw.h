// Drawing the Fresnel monolith: six mirror faces from the grid mesh, each pair
// of opposite faces at the reflectance of the one seen more obliquely.
//
// Conventions: world z is up; the slab's own view always keeps +z up, also
// when the frame's view has flipped it; geometry and reflectance come from
// monolith_fresnel.h. Held by tests/render/monolith_draw_test.cpp.
#pragma once

#include "render/frame_renderer.h"

// Called between BeginScene and EndScene after the teapots. Reads the
// transparency, angles, exposure and rotation of `state`, g_envViewMatrix,
// g_specularLayers and g_gridMesh; writes m_viewDir, m_viewMatrix and
// m_worldMatrix. The depth bias stays as the earlier draws left it.
void DrawMonolithFaces(IDirect3DDevice7* device, FrameState& state);
