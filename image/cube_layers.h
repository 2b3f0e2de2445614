// Cube-cross loading: cuts the six faces out of a vertical cube cross, turns
// and mirrors them, gamma-encodes them and writes the fine, middle and coarse
// 8-bit layers of every mip level into three cube textures through GDI (one
// cell: cube_cell_encoding.h; the level walk: layer_chain.h; the gamma power:
// gamma_power.h).
//
// Conventions: the cross is 3 x 4 cells, row 0 its first scanline; a layer
// image is a bottom-up DIB, so its row 0 lands on the bottom row of a surface;
// texture index 0 fine, 1 middle, 2 coarse. Held by
// tests/image/cube_layers_test.cpp.
#pragma once

#include <array>

#include "image/float_image.h"
#include "image/gamma_power.h"  // the exponents the layers are encoded with
#include "platform/api/ddraw.h"

// One face of the cross: where it goes, where it comes from and how it is
// turned (Rotate90, then FlipVertical, then FlipHorizontal).
struct CubeFaceStep {
  DWORD faceFlag;  // 0: the root surface itself, else the DDSCAPS2_CUBEMAP_* face
  int column;
  int row;
  bool rotate90;
  bool flipVertical;
  bool flipHorizontal;
};

constexpr int kCubeFaceStepCount = 7;
// Step 0 writes the chain of the root (the positive-X face), step 1 the chain
// of the root's positive-X attachment; both from the same cell.
extern const CubeFaceStep kCubeFaceSteps[kCubeFaceStepCount];

enum class CubeLayersResult {
  Ok,
  CrossTooSmall,        // a face cell would be 0 pixels, or lies outside the cross
  SubTextureMissing1,   // a face of texture 1 (fine) could not be obtained
  SubTextureMissing2,   // ... texture 2 (middle)
  SubTextureMissing3,   // ... texture 3 (coarse)
  OutOfMemory,          // a face picture could not be allocated; the textures are incomplete
};

// The message box text for a result; null for Ok.
//   CrossTooSmall       "Cannot Load File: the picture is too small for a cube cross"
//   SubTextureMissing1  "Error getting cube map sub-texture"
//   SubTextureMissing2  "Error getting cube map sub-texture 2"
//   SubTextureMissing3  "Error getting cube map sub-texture 3"
//   OutOfMemory         "Cannot Load File: not enough memory for the cube map layers"
const char* CubeLayersMessage(CubeLayersResult result);

// Face size of a cross, width / 3 by height / 4. CrossTooSmall when either is
// 0 (a cross narrower than 3 or lower than 4 pixels): the loaders check this
// right after reading the file, before they release any texture.
CubeLayersResult CubeCrossFaceSize(const FloatImage& cross, int* faceW, int* faceH);

// Normalises an environment cross: m = the largest channel value anywhere,
// scale = 1.0 / m in double stored as float, then Scale(scale) and
// Clamp(0, LayerMaxValue). Returns the scale (+infinity for an all-black
// cross, which the clamp turns into zeros). An empty image is left as it is
// and gives 1. Large images are worked in bands of rows on up to
// `threadCount` threads (0: the machine's count), with the same result.
float NormaliseEnvironment(FloatImage& image, int threadCount = 0);
// The same with the maxima already found: `maxima` must be what ChannelMax
// over the whole image gives.
float NormaliseEnvironment(FloatImage& image, const std::array<float, 3>& maxima, int threadCount = 0);
// The same for a 3 : 4 cross whose six unused cells hold +0, as
// CrossFromLatLongSource leaves them: +0 stays +0 whatever the scale, so
// only the face cells are read and those cells stay untouched (allocated
// zeroed, they take no memory). Any other shape is normalised whole.
float NormaliseConvertedCross(FloatImage& cross, const std::array<float, 3>& maxima, int threadCount = 0);

// Puts a diffuse cross on the environment's scale, tinted: ScaleChannels with
// envScale * red, envScale * green, envScale * blue (each rounded to float),
// then Clamp(0, LayerMaxValue). Threads as for NormaliseEnvironment.
void TintDiffuseMap(FloatImage& image, float envScale, float red, float green, float blue, int threadCount = 0);

// Writes every face and level of the three cube textures `roots` (fine,
// middle, coarse) from `cross`, cut in cells of faceW x faceH. The loaders pass
// the face size they asked the device for: when the textures came back with
// another size, the cells are still cut at the requested size and GDI stretches
// each level onto its surface.
//
// The face surfaces are all obtained first, in step and texture order; when
// one is missing, the steps before it are written and the result names the
// texture (a null root counts as missing before anything is written). A
// level whose GetDC fails is left as it was. Every reference taken is
// released on every path.
//
// The faces are encoded on up to `threadCount` threads (0: the machine's
// count, at most one per face); the bytes written do not depend on it.
CubeLayersResult EncodeCubeLayers(FloatImage& cross, int faceW, int faceH, IDirectDrawSurface7* roots[3],
                                  int threadCount = 0);
