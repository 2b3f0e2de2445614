// Sends the exposure stage program (platform/d3d/exposure_program.h) that
// recombines two 8-bit layers of an HDR cube map at an exposure, and the rule
// that picks the pair of layers.
//
// Conventions: layer 0 is the fine layer (low byte of c · 65536), layer 1 the
// middle and layer 2 the coarse one; stage 1 always gets the fine layer.
// Every call writes the full state sequence; nothing is cached. Held by
// tests/render/exposure_stages_test.cpp.
#pragma once

#include "platform/api/d3d.h"

// The row of the exposure ladder (platform/d3d/exposure_program.h) for a:
// stage 1's colour operation and first argument and the residual exposure r
// carried by the vertex colour.
struct ExposureLadderStep {
  DWORD colorOp;
  DWORD colorArg1;
  float residual;
};

// A NaN argument gets residual 0 rather than NaN so the material stays a
// number; the picture is black either way.
ExposureLadderStep ExposureLadder(float a);

// Sets textures and states of stages 0 to 7, the texture factor, lighting,
// light 0, the material, the ambient material source and the depth test, in
// that order. Reads g_texFilter and g_mipFilter.
void SetupExposureStages(IDirect3DDevice7* device, float exposure, float factor,
                         IDirectDrawSurface7* stage1Texture, IDirectDrawSurface7* stage0Texture,
                         BOOL depthTest);

// The layer-pair rule for an object of effective exposure e:
// e >= 0.0625 -> (e, 1.0, layers[0], layers[1]);
// otherwise   -> (16 e, 0.0625, layers[0], layers[2]).
void SetupLayerPair(IDirect3DDevice7* device, float e, IDirectDrawSurface7* const layers[3], BOOL depthTest);
