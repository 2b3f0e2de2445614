// One cell of the cube cross into the three layer textures of its face: the
// cell is cut, turned and gamma-encoded, then every mip level is quantised
// into the fine, middle and coarse layers and drawn onto the level's surfaces
// through GDI, halving the face (in linear light) as the levels shrink.
// Held by tests/image/cube_layers_test.cpp.
#pragma once

#include "image/byte_image.h"
#include "image/cube_layers.h"
#include "image/float_image.h"

// Encodes the cell of `step` into one or two chains of target textures that
// share it (steps 0 and 1): targets[c] are the top levels of chain c. The
// chains move level by level together while their first textures report the
// same size; a chain whose size parts from the others' is returned in
// `diverged` (its levels so far are written) and must be encoded on its own.
// `face` and `bytes` are scratch images, reused between calls.
void EncodeCell(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                IDirectDrawSurface7* const (*targets)[3], int chainCount, bool* diverged, FloatImage& face,
                ByteImage& bytes);
