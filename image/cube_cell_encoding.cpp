// One cell of the cross into its layer textures; see cube_cell_encoding.h.
#include "image/cube_cell_encoding.h"

#include "image/gamma_power.h"
#include "image/layer_chain.h"
#include "image/layer_quantize.h"
#include "platform/gdi/device_context.h"

namespace {

// The cell of `step`, turned as the step says, gamma-encoded.
void CutFace(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step, FloatImage& face) {
  face.CopyRegion(cross, step.column * faceW, step.row * faceH, faceW, faceH);
  if (step.rotate90) face.Rotate90();
  if (step.flipVertical) face.FlipVertical();
  if (step.flipHorizontal) face.FlipHorizontal();
  GammaPower(face, kGammaEncode);
}

// Half the size, averaged in linear light.
void Halve(FloatImage& face) {
  GammaPower(face, kGammaDecode);
  face.DownsampleSum2x();
  face.Scale(0.25f);
  GammaPower(face, kGammaEncode);
}

void UploadLayer(const ByteImage& bytes, IDirectDrawSurface7* surface, int width, int height) {
  if (!surface || !bytes.m_rows) return;
  HDC dc = nullptr;
  if (FAILED(surface->GetDC(&dc))) return;
  StretchDIBits(dc, 0, 0, width, height, 0, 0, bytes.m_width, bytes.m_height, bytes.Bits(),
                reinterpret_cast<const BITMAPINFO*>(&bytes.m_header), DIB_RGB_COLORS, SRCCOPY);
  surface->ReleaseDC(dc);
}

// The size of the chains' current level, from the first active one; an
// active chain whose level has another size is ended and marked diverged.
// False when no chain is active.
bool LevelSize(LayerChain* chains, int chainCount, bool* diverged, int& width, int& height) {
  bool found = false;
  for (int c = 0; c < chainCount; ++c) {
    if (!chains[c].active) continue;
    int w = 0;
    int h = 0;
    ReadLevelSize(chains[c].current[0], &w, &h);
    if (!found) {
      found = true;
      width = w;
      height = h;
    } else if (w != width || h != height) {
      diverged[c] = true;
      EndChain(chains[c]);
    }
  }
  return found;
}

// The three layers of one level of the face onto the chains' surfaces.
void WriteLevel(const FloatImage& face, ByteImage& bytes, const LayerChain* chains, int chainCount, int width,
                int height) {
  static constexpr struct {
    float scale;
    unsigned mask;
    bool wrapped;
  } kLayers[3] = {{256.0f, 0xFF, true}, {16.0f, 0xF0, false}, {1.0f, 0xFF, false}};
  for (int i = 0; i < 3; ++i) {
    if (kLayers[i].wrapped) {
      QuantizeLayerWrapped(face, bytes, kLayers[i].scale, kLayers[i].mask);
    } else {
      QuantizeLayer(face, bytes, kLayers[i].scale, kLayers[i].mask);
    }
    for (int c = 0; c < chainCount; ++c) {
      // A device may hand out the root itself as its positive-X face: the
      // same bytes again would change nothing.
      const bool sameAsFirst = c > 0 && chains[0].active && chains[c].current[i] == chains[0].current[i];
      if (chains[c].active && !sameAsFirst) UploadLayer(bytes, chains[c].current[i], width, height);
    }
  }
}

}  // namespace

void EncodeCell(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                IDirectDrawSurface7* const (*targets)[3], int chainCount, bool* diverged, FloatImage& face,
                ByteImage& bytes) {
  LayerChain chains[2];
  for (int c = 0; c < chainCount; ++c) {
    diverged[c] = false;
    chains[c] = StartChain(targets[c]);
  }
  CutFace(cross, faceW, faceH, step, face);
  int width = 0;
  int height = 0;
  while (LevelSize(chains, chainCount, diverged, width, height)) {
    if (width < face.m_width) Halve(face);
    WriteLevel(face, bytes, chains, chainCount, width, height);
    for (int c = 0; c < chainCount; ++c) {
      if (chains[c].active) AdvanceChain(chains[c]);
    }
  }
}
