// One cell of the cube cross into the three layer textures of its face: the
// cell is cut, turned and gamma-encoded, then every mip level is quantised
// into the fine, middle and coarse layers and drawn onto the level's surfaces
// through GDI, halving the face (in linear light) as the levels shrink.
//
// The bytes are those of the step-by-step chain on FloatImage (CopyRegion,
// Rotate90, FlipVertical, FlipHorizontal, GammaPower; for each smaller level
// GammaPower to linear, DownsampleSum2x, Scale(0.25), GammaPower back; the
// layers as QuantizeLayer gives them), worked in fused passes over buffers a
// worker keeps from cell to cell. Held by tests/image/cube_layers_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/cube_layers.h"
#include "image/float_image.h"

// The buffers one worker reuses from cell to cell: a band of rows of the top
// level, gamma-encoded and in linear light, with the three layers' 32-bit DIBs
// of a band; and the face at its current smaller level, both ways too. The
// top level is drawn band by band and halved as it goes, so a face is held
// whole only at half its size, unless its surfaces ask for the whole top
// level at once (another size: drawn stretched). They grow to the largest
// cell asked for and are kept.
class CellScratch {
 public:
  // Rows of a band (even, so that the rows halved together share one).
  static constexpr int kBandRows = 32;

  // Room for a cell of width x height drawn band by band; false when it
  // cannot be allocated.
  bool Reserve(int width, int height);
  // Room for the whole top level of such a cell at once.
  bool ReserveWholeFace(int width, int height);
  // Room for three whole layers of `pixels`; false when it cannot be allocated.
  bool ReserveWholeLayers(std::size_t pixels);

  float* Face() const { return m_face.get(); }
  float* Linear() const { return m_linear.get(); }
  float* BandPixels() const { return m_bandPixels.get(); }
  float* BandLinear() const { return m_bandLinear.get(); }
  std::uint32_t* Band(int i) const { return m_bands[i].get(); }
  std::uint32_t* WholeLayer(int i) const { return m_whole[i].get(); }

 private:
  struct Free {
    void operator()(void* p) const;
  };
  bool ReserveLevels(std::size_t pixels);

  std::size_t m_levelPixels = 0;
  std::size_t m_bandPixelCount = 0;
  std::size_t m_wholePixels = 0;
  std::unique_ptr<float[], Free> m_face;
  std::unique_ptr<float[], Free> m_linear;
  std::unique_ptr<float[], Free> m_bandPixels;
  std::unique_ptr<float[], Free> m_bandLinear;
  std::unique_ptr<std::uint32_t[], Free> m_bands[3];
  std::unique_ptr<std::uint32_t[], Free> m_whole[3];
};

// Encodes the cell of `step` into one or two chains of target textures that
// share it (steps 0 and 1): targets[c] are the top levels of chain c. The
// chains move level by level together while their first textures report the
// same size; a chain whose size parts from the others' is returned in
// `diverged` (its levels so far are written) and must be encoded on its own.
// False when the scratch could not be allocated (the chains' references are
// released then too).
bool EncodeCell(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                IDirectDrawSurface7* const (*targets)[3], int chainCount, bool* diverged, CellScratch& scratch);
