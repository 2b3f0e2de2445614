// GGX-prefiltered specular cube with its full mip chain.
//
// Conventions: faces and texels as ibl_cube_geometry.h. Level k of n levels
// (n x n faces halving to 1 x 1) is prefiltered at perceptual roughness
// r = k / (n - 1), alpha = r^2, with n = v = r (the split-sum assumption):
// the mean of L(l) weighted by D(h) max(n.l, 0). Level 0 is the source
// resampled with an area filter. Levels >= 1 take the source split at a
// threshold (ibl_bright_split.h). The part below it is convolved exactly over
// a source level fine against the lobe where that is affordable (the rough
// levels), otherwise by filtered importance sampling: a fixed Hammersley set
// of GGX half vectors, each read from the source mip level matching its share
// of the lobe (Krivanek and Colbert, GPU Gems 3, ch. 20), the count given for
// level 1 and doubled level by level. The bright excess (a sun) is summed
// exactly, texel by texel, against the analytic normalisation of the lobe, so
// it makes no fireflies or rings and its long GGX tail is right. Every texel
// is computed from its own inputs: any thread count gives the same bits. Held
// by tests/image/ibl_specular_test.cpp.
#pragma once

#include <functional>
#include <vector>

#include "image/ibl_cube_geometry.h"

class IblBrightSplit;
class IblSourceCube;

// One level of a cube (or one 2-D table when faces is 1): `channels` floats a
// texel, faces one after another, rows top to bottom.
struct IblImage {
  int size = 0;
  int faces = kIblFaceCount;
  int channels = 3;
  std::vector<float> data;
  float* Texel(int face, int column, int row) {
    return &data[channels * ((static_cast<std::size_t>(face) * size + row) * size + column)];
  }
  const float* Texel(int face, int column, int row) const {
    return &data[channels * ((static_cast<std::size_t>(face) * size + row) * size + column)];
  }
};

constexpr int kIblMinSpecularSize = 16;
constexpr int kIblMaxSpecularSize = 2048;
constexpr int kIblDefaultSpecularSize = 256;
constexpr int kIblDefaultSamples = 128;
constexpr int kIblMaxSamples = 65536;

// Number of levels of an n x n chain down to 1 x 1.
int IblLevelCount(int size);

// Integral over the sphere of D(h) max(n.l, 0) with n = v, for GGX alpha.
double IblLobeNormalisation(double alpha);

// Level 0: each output texel is the solid-angle-weighted mean of a grid of
// bilinear source values covering it, one per source texel (so with no turn
// and a source a whole multiple of the size, exactly its texels' mean).
void IblResampleLevel(const IblSourceCube& source, const IblRotation& rotation, IblImage& out, int threads);

// A level is convolved exactly, every texel of the source level its lobe
// needs summed for every output texel, when that makes at most this many
// pairs; sharper levels of large cubes are importance-sampled.
constexpr double kIblExactPairBudget = 5e7;

// The whole chain (chain[k].size = size >> k); progress(done, total) after
// each level, may be empty. false when memory runs out.
bool IblPrefilterSpecular(const IblBrightSplit& split, const IblRotation& rotation, int size, int samples,
                          int threads, std::vector<IblImage>& chain,
                          const std::function<void(int, int)>& progress = {},
                          double exactBudget = kIblExactPairBudget);
// The same, splitting the source itself.
bool IblPrefilterSpecular(const IblSourceCube& source, const IblRotation& rotation, int size, int samples,
                          int threads, std::vector<IblImage>& chain,
                          const std::function<void(int, int)>& progress = {},
                          double exactBudget = kIblExactPairBudget);

// The radical-inverse point i of n (Hammersley), both in [0, 1).
void IblHammersley(unsigned i, unsigned n, float& x, float& y);
