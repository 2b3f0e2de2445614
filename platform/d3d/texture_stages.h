// Texture-stage stage: the standard Direct3D 7 colour and alpha operations of
// the stage chain, in floats clamped to [0, 1] after every stage. The chain
// ends at the first disabled colour operation; CURRENT on stage 0 reads the
// diffuse colour; a stage without a texture reads TEXTURE as opaque white,
// so untextured draws show their vertex colours.
// Held by tests/platform/d3d/texture_stages_test.cpp.
#pragma once

#include "platform/d3d/derived_state.h"

namespace d3dsoft {

// diffuse, specular: the interpolated vertex colours (r, g, b, a in [0, 1]);
// texels[unit]: each texture unit's sample, in [0, 1]. Writes r, g, b, a.
void CombineStages(const DerivedState& d, const float diffuse[4], const float specular[4],
                   const float (*texels)[4], float out[4]);

}  // namespace d3dsoft
