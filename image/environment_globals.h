// The environment globals: the last loaded cube cross and the two sets of
// layer cube textures (index 0 fine, 1 middle, 2 coarse), null until loaded.
//
// Conventions: the static objects are constructed in the order theApp (1001),
// g_environmentImage (1002), g_renderWindow (1003), g_envViewMatrix (1004) and
// destroyed in reverse. Held by tests/image/cube_layers_test.cpp.
#pragma once

#include "image/float_image.h"
#include "platform/api/ddraw.h"

constexpr int kLayerCount = 3;

// The whole environment cross after a successful load, normalised and clamped
// (linear values); automatic exposure samples it.
extern FloatImage g_environmentImage;
// Root surfaces of the environment (specular) and diffuse layer textures.
extern IDirectDrawSurface7* g_specularLayers[kLayerCount];
extern IDirectDrawSurface7* g_diffuseLayers[kLayerCount];

// Releases each non-null texture of the set, 0 to 2. With `clear` the slots
// become null (the loaders, before they create new textures); without it they
// keep their values (the close handler, after which nothing uses them).
void ReleaseLayerSet(IDirectDrawSurface7* layers[kLayerCount], bool clear);
// The close handler's release: specular 0, 1, 2, then diffuse 0, 1, 2; the
// pointers are not cleared.
void ReleaseAllLayerSetsOnClose();
