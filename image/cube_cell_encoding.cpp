// One cell of the cross into its layer textures; see cube_cell_encoding.h.
#include "image/cube_cell_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/huge_pages.h"
#include "image/gamma_power.h"
#include "image/layer_chain.h"
#include "image/layer_quantize.h"
#include "platform/gdi/device_context.h"

void CellScratch::Free::operator()(void* p) const { std::free(p); }

bool CellScratch::Reserve(int width, int height) {
  // A band is as wide as the widest level: either side of the cell.
  const std::size_t bandPixels = static_cast<std::size_t>(kBandRows) * static_cast<std::size_t>(std::max(width, height));
  if (bandPixels > m_bandPixelCount) {
    m_bandPixelCount = 0;
    m_bandPixels.reset(static_cast<float*>(std::malloc(3 * sizeof(float) * bandPixels)));
    m_bandLinear.reset(static_cast<float*>(std::malloc(3 * sizeof(float) * bandPixels)));
    for (auto& band : m_bands) band.reset(static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * bandPixels)));
    if (!m_bandPixels || !m_bandLinear || !m_bands[0] || !m_bands[1] || !m_bands[2]) return false;
    m_bandPixelCount = bandPixels;
  }
  return ReserveLevels(static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height / 2));
}

bool CellScratch::ReserveWholeFace(int width, int height) {
  return ReserveLevels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

bool CellScratch::ReserveLevels(std::size_t pixels) {
  pixels = std::max<std::size_t>(pixels, 1);
  if (pixels <= m_levelPixels) return true;
  m_levelPixels = 0;
  m_face.reset(static_cast<float*>(std::malloc(3 * sizeof(float) * pixels)));
  m_linear.reset(static_cast<float*>(std::malloc(3 * sizeof(float) * pixels)));
  if (!m_face || !m_linear) return false;
  m_levelPixels = pixels;
  AdviseHugePages(m_face.get(), 3 * sizeof(float) * pixels);
  AdviseHugePages(m_linear.get(), 3 * sizeof(float) * pixels);
  return true;
}

bool CellScratch::ReserveWholeLayers(std::size_t pixels) {
  if (pixels <= m_wholePixels) return true;
  for (auto& layer : m_whole) layer.reset(static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * pixels)));
  m_wholePixels = m_whole[0] && m_whole[1] && m_whole[2] ? pixels : 0;
  return m_wholePixels != 0;
}

namespace {

// The face at its current level: width x height pixels of three floats, row
// after row, gamma-encoded in `pixels` and decoded back to linear light in
// `linear` (what the next halving averages).
struct FacePlane {
  float* pixels;
  float* linear;
  int width;
  int height;
  std::size_t At(int y) const { return 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(y); }
  float* Row(int y) const { return pixels + At(y); }
};

// Rows cut and encoded together: the block stays in the cache between the
// copy and the gamma pass.
constexpr int kCutRows = 16;
// How far ahead a quarter-turned cut asks for the cell rows it reads.
constexpr int kPrefetchColumns = 8;

// The size of the cell of `step` once turned: a quarter turn swaps its sides.
struct TurnedSize {
  int width, height;
  TurnedSize(const CubeFaceStep& step, int faceW, int faceH)
      : width(step.rotate90 ? faceH : faceW), height(step.rotate90 ? faceW : faceH) {}
};

// Rows first .. last - 1 of the cell of `step`, turned as the step says,
// gamma-encoded into `pixels` and decoded back into `linear` (output row r at
// row r - first of both). Output pixel (r, c) comes from cell pixel (i, j):
// the turns undone in reverse order.
void CutRows(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step, int first, int last,
             float* pixels, float* linear) {
  const TurnedSize turned(step, faceW, faceH);
  const int outW = turned.width, outH = turned.height;
  const std::size_t stride = 3 * static_cast<std::size_t>(outW);
  auto row = [&](int r) { return pixels + stride * static_cast<std::size_t>(r - first); };
  const int x0 = step.column * faceW, y0 = step.row * faceH;
  for (int r0 = first; r0 < last; r0 += kCutRows) {
    const int r1 = std::min(last, r0 + kCutRows);
    if (!step.rotate90) {
      for (int r = r0; r < r1; ++r) {
        const float* in = cross.Pixel(y0 + (step.flipVertical ? outH - 1 - r : r), x0);
        float* out = row(r);
        if (!step.flipHorizontal) {
          std::memcpy(out, in, 3 * sizeof(float) * static_cast<std::size_t>(outW));
        } else {
          for (int c = 0; c < outW; ++c) std::memcpy(out + 3 * c, in + 3 * (outW - 1 - c), 3 * sizeof(float));
        }
      }
    } else {
      // A quarter turn: output row r is cell column j, read down the block's
      // columns so that every cell row read serves kCutRows outputs. Each
      // column is a few lines of another cell row, which no prefetcher
      // foresees: the lines of the column kPrefetchColumns on are asked for
      // while this one is copied.
      const int j0 = step.flipVertical ? outH - r1 : r0;  // the block's first cell column
      for (int c = 0; c < outW; ++c) {
        const int cc = step.flipHorizontal ? outW - 1 - c : c;
        const float* in = cross.Pixel(y0 + faceH - 1 - cc, x0);
        if (c + kPrefetchColumns < outW) {
          const int ahead = step.flipHorizontal ? cc - kPrefetchColumns : cc + kPrefetchColumns;
          const char* next = reinterpret_cast<const char*>(cross.Pixel(y0 + faceH - 1 - ahead, x0) + 3 * j0);
          for (int b = 0; b < 12 * (r1 - r0); b += 64) __builtin_prefetch(next + b);
        }
        for (int r = r0; r < r1; ++r) {
          const int j = step.flipVertical ? outH - 1 - r : r;
          std::memcpy(row(r) + 3 * c, in + 3 * j, 3 * sizeof(float));
        }
      }
    }
    GammaEncodeAndDecode(row(r0), linear + stride * static_cast<std::size_t>(r0 - first),
                         stride * static_cast<std::size_t>(r1 - r0));
  }
}

// The whole cell of `step` at once (scratch.ReserveWholeFace made room).
FacePlane CutFace(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step, const CellScratch& scratch) {
  const TurnedSize turned(step, faceW, faceH);
  const FacePlane face{scratch.Face(), scratch.Linear(), turned.width, turned.height};
  CutRows(cross, faceW, faceH, step, 0, face.height, face.pixels, face.linear);
  return face;
}

// One row of the next level from two linear rows of `width` pixels (an odd
// last pixel dropped): the mean, gamma-encoded into `out` and decoded back
// into `outLinear`.
void HalveRow(const float* top, const float* bottom, int width, float* out, float* outLinear) {
  const int w = width / 2;
  for (int x = 0; x < w; ++x) {
    for (int c = 0; c < 3; ++c) {
      float sum = top[6 * x + c] + bottom[6 * x + c];
      sum = sum + top[6 * x + 3 + c];
      sum = sum + bottom[6 * x + 3 + c];
      out[3 * x + c] = sum * 0.25f;
    }
  }
  GammaEncodeAndDecode(out, outLinear, 3 * static_cast<std::size_t>(w));
}

// Half the size (an odd last row and column dropped), averaged in linear
// light, in place: half row y is written over rows that have been read.
void Halve(FacePlane& face) {
  const int w = face.width / 2, h = face.height / 2;
  const std::size_t stride = 3 * static_cast<std::size_t>(face.width);
  for (int y = 0; y < h; ++y) {
    const float* top = face.linear + stride * (2 * static_cast<std::size_t>(y));
    HalveRow(top, top + stride, face.width, face.pixels + 3 * static_cast<std::size_t>(w) * y,
             face.linear + 3 * static_cast<std::size_t>(w) * y);
  }
  face.width = w;
  face.height = h;
}

// A bottom-up 32-bit DIB of `width` x `rows`: its first row in memory is the
// band's first face row and lands on the band's bottom row on the surface.
BITMAPINFOHEADER LayerHeader(int width, int rows) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = rows;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return h;
}

// The surfaces one level is drawn on, each with its device context: texture
// i of chain c, unless the chain has ended, the surface is the first chain's
// own (a device may hand out the root itself as its positive-X face: the same
// bytes again would change nothing) or its GetDC fails (the level is then
// left as it was).
class LevelTargets {
 public:
  LevelTargets(const LayerChain* chains, int chainCount) : m_count(chainCount) {
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < chainCount; ++c) {
        const bool sameAsFirst = c > 0 && chains[0].active && chains[c].current[i] == chains[0].current[i];
        IDirectDrawSurface7* surface = chains[c].active && !sameAsFirst ? chains[c].current[i] : nullptr;
        if (surface && SUCCEEDED(surface->GetDC(&m_dc[i][c]))) m_surface[i][c] = surface;
      }
    }
  }
  ~LevelTargets() {
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < m_count; ++c) {
        if (m_surface[i][c]) m_surface[i][c]->ReleaseDC(m_dc[i][c]);
      }
    }
  }
  LevelTargets(const LevelTargets&) = delete;
  LevelTargets& operator=(const LevelTargets&) = delete;

  // Draws DIB `bits` of texture i's layer, w x h from its top-left corner,
  // onto rectangle (x, y, width, height) of every surface of that texture.
  void Draw(int i, const std::uint32_t* bits, int w, int h, int y, int width, int height) const {
    const BITMAPINFOHEADER header = LayerHeader(w, h);
    for (int c = 0; c < m_count; ++c) {
      if (!m_surface[i][c]) continue;
      StretchDIBits(m_dc[i][c], 0, y, width, height, 0, 0, w, h, bits, reinterpret_cast<const BITMAPINFO*>(&header),
                    DIB_RGB_COLORS, SRCCOPY);
    }
  }

 private:
  int m_count;
  IDirectDrawSurface7* m_surface[3][2] = {};
  HDC m_dc[3][2] = {};
};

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

// The three layers of `count` face rows of `width` pixels (gamma-encoded, row
// after row), the level's rows y0 .. y0 + count - 1, onto the level's
// surfaces of that very size.
void DrawBand(const LevelTargets& targets, CellScratch& scratch, const float* rows, int width, int count, int y0,
              int height) {
  for (int k = 0; k < count; ++k) {
    const std::size_t at = static_cast<std::size_t>(width) * k;
    QuantizeLayerRow(rows + 3 * at, width, scratch.Band(0) + at, scratch.Band(1) + at, scratch.Band(2) + at);
  }
  for (int i = 0; i < 3; ++i) targets.Draw(i, scratch.Band(i), width, count, height - y0 - count, width, count);
}

// The three layers of one level of the face onto the chains' surfaces: band
// by band when the surfaces have the face's size, else whole and stretched.
// False when the whole layers cannot be allocated.
bool WriteLevel(const FacePlane& face, CellScratch& scratch, const LayerChain* chains, int chainCount, int width,
                int height) {
  const LevelTargets targets(chains, chainCount);
  if (width == face.width && height == face.height) {
    for (int y0 = 0; y0 < face.height; y0 += CellScratch::kBandRows) {
      DrawBand(targets, scratch, face.Row(y0), face.width, std::min(CellScratch::kBandRows, face.height - y0), y0,
               height);
    }
    return true;
  }
  if (!scratch.ReserveWholeLayers(static_cast<std::size_t>(face.width) * static_cast<std::size_t>(face.height))) {
    return false;
  }
  for (int y = 0; y < face.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(face.width) * y;
    QuantizeLayerRow(face.Row(y), face.width, scratch.WholeLayer(0) + at, scratch.WholeLayer(1) + at,
                     scratch.WholeLayer(2) + at);
  }
  for (int i = 0; i < 3; ++i) targets.Draw(i, scratch.WholeLayer(i), face.width, face.height, 0, width, height);
  return true;
}

// The top level of the cell of `step` onto surfaces of its very size, band
// by band: each band is cut, drawn and halved into the next level, which is
// returned (in the scratch's face buffers) while the top level is never held
// whole.
FacePlane StreamTopLevel(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                         CellScratch& scratch, const LayerChain* chains, int chainCount) {
  const TurnedSize turned(step, faceW, faceH);
  const int outW = turned.width, outH = turned.height;
  const FacePlane half{scratch.Face(), scratch.Linear(), outW / 2, outH / 2};
  const std::size_t stride = 3 * static_cast<std::size_t>(outW);
  const LevelTargets targets(chains, chainCount);
  for (int y0 = 0; y0 < outH; y0 += CellScratch::kBandRows) {
    const int count = std::min(CellScratch::kBandRows, outH - y0);
    CutRows(cross, faceW, faceH, step, y0, y0 + count, scratch.BandPixels(), scratch.BandLinear());
    DrawBand(targets, scratch, scratch.BandPixels(), outW, count, y0, outH);
    // Bands start on even rows, so the two rows of a half row share one.
    for (int k = 0; k + 1 < count; k += 2) {
      const std::size_t y = static_cast<std::size_t>((y0 + k) / 2);
      const float* top = scratch.BandLinear() + stride * static_cast<std::size_t>(k);
      HalveRow(top, top + stride, outW, half.pixels + 3 * static_cast<std::size_t>(half.width) * y,
               half.linear + 3 * static_cast<std::size_t>(half.width) * y);
    }
  }
  return half;
}

}  // namespace

bool EncodeCell(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                IDirectDrawSurface7* const (*targets)[3], int chainCount, bool* diverged, CellScratch& scratch) {
  // A face that cannot be allocated leaves the textures without this cell:
  // the load must say so instead of showing black faces.
  if (!scratch.Reserve(faceW, faceH)) return false;
  LayerChain chains[2];
  for (int c = 0; c < chainCount; ++c) {
    diverged[c] = false;
    chains[c] = StartChain(targets[c]);
  }
  auto fail = [&] {
    for (int c = 0; c < chainCount; ++c) EndChain(chains[c]);
    return false;
  };
  const TurnedSize turned(step, faceW, faceH);
  const int outW = turned.width, outH = turned.height;
  FacePlane face{};
  // Set while `face` holds the level below a top level that was streamed:
  // the level that would come from halving the top one.
  bool halvedAhead = false;
  bool top = true;
  int width = 0;
  int height = 0;
  while (LevelSize(chains, chainCount, diverged, width, height)) {
    if (top && width == outW && height == outH) {
      face = StreamTopLevel(cross, faceW, faceH, step, scratch, chains, chainCount);
      halvedAhead = true;
    } else {
      // The level halved ahead serves a level smaller than the top one.
      if (!(halvedAhead && width < outW)) {
        if (top || halvedAhead) {
          // The top level whole: surfaces of another size, or a level that
          // is no smaller than the top one.
          if (!scratch.ReserveWholeFace(faceW, faceH)) return fail();
          face = CutFace(cross, faceW, faceH, step, scratch);
        }
        if (width < face.width) Halve(face);
      }
      halvedAhead = false;
      if (face.width <= 0 || face.height <= 0) break;
      if (!WriteLevel(face, scratch, chains, chainCount, width, height)) return fail();
    }
    top = false;
    for (int c = 0; c < chainCount; ++c) {
      if (chains[c].active) AdvanceChain(chains[c]);
    }
  }
  for (int c = 0; c < chainCount; ++c) EndChain(chains[c]);
  return true;
}
