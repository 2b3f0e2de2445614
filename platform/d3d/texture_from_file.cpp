// D3DXCreateTextureFromFile: a mip-mapped X8R8G8B8 2-D texture from a 24-bit
// BMP file, read by the GDI layer's reader. Level 0 takes the picture (resized
// by nearest pixel when another size is asked), row 0 at the top; each further
// level halves the one above it, by 2 × 2 box averages (or by taking the
// top-left texel with the point filter). Held by tests/platform/d3d/texture_from_file_test.cpp.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"
#include "platform/gdi/bmp_file.h"

namespace {

// A null pointer, zero and D3DX_DEFAULT all count as "nothing asked", so a caller cannot request a
// size or level count of zero.
DWORD AskedOr(const DWORD* value, DWORD fallback) {
  return value == nullptr || *value == 0 || *value == D3DX_DEFAULT ? fallback : *value;
}

// A 24-bit picture as read from its file.
struct Picture {
  // Rows stay in file order, bottom row first and stride bytes apart, with three bytes per pixel
  // in the order blue, green, red.
  std::unique_ptr<BYTE[]> pixels;
  int width = 0;
  int height = 0;
  size_t stride = 0;
};

// Picks the nearest source pixel by integer scaling, rounded down. With a picture 4 rows high and
// a level of 8 rows, y = 5 gives 5 * 4 / 8 = 2, and the flip makes that stored row 4 - 1 - 2 = 1.
// As y stays below h, the quotient stays below the picture's height; the 64-bit product keeps
// large sizes from overflowing.
void FillTopLevel(const Picture& image, d3dsoft::SoftSurface& level) {
  const int w = level.Width(), h = level.Height();
  for (int y = 0; y < h; ++y) {
    // The DIB's first row is the picture's bottom row.
    const int sy = image.height - 1 - static_cast<int>(static_cast<long long>(y) * image.height / h);
    const BYTE* row = image.pixels.get() + static_cast<size_t>(sy) * image.stride;
    uint32_t* out = level.Texels() + static_cast<size_t>(y) * level.PitchTexels();
    for (int x = 0; x < w; ++x) {
      const BYTE* p = row + 3 * static_cast<int>(static_cast<long long>(x) * image.width / w);
      // Reorders the file's blue, green, red bytes into 0x00RRGGBB; the unused top byte stays
      // zero.
      out[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
  }
}

// Box-averages 2 × 2 texels of the level above. The min() calls matter once that level is one
// texel wide or high: both samples then fall on the same column or row, which is counted twice, so
// the divisor of 4 still holds.
void Downsample(const d3dsoft::SoftSurface& above, d3dsoft::SoftSurface& level, bool point) {
  for (int y = 0; y < level.Height(); ++y) {
    for (int x = 0; x < level.Width(); ++x) {
      const int x0 = std::min(2 * x, above.Width() - 1), x1 = std::min(2 * x + 1, above.Width() - 1);
      const int y0 = std::min(2 * y, above.Height() - 1), y1 = std::min(2 * y + 1, above.Height() - 1);
      const uint32_t* t = above.Texels();
      const int pitch = above.PitchTexels();
      uint32_t result = t[y0 * pitch + x0];
      if (!point) {
        const uint32_t q[4] = {t[y0 * pitch + x0], t[y0 * pitch + x1], t[y1 * pitch + x0],
                               t[y1 * pitch + x1]};
        result = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          uint32_t sum = 0;
          for (uint32_t v : q) sum += (v >> shift) & 0xFF;
          // Adding 2 before the division rounds to nearest: channel values 0, 0, 1, 1 sum to 2 and
          // give 1, not 0. Each channel is summed apart, so no carry leaks into its neighbour.
          result |= ((sum + 2) / 4) << shift;
        }
      }
      level.Texels()[static_cast<size_t>(y) * level.PitchTexels() + x] = result;
    }
  }
}

}  // namespace

// width, height and numMipMaps are read as requests and written back with the values used; format
// is output only. Once texture itself is known to be non-null, any failure leaves *texture null.
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice7* device, DWORD* /*flags*/, DWORD* width, DWORD* height,
                                  D3DX_SURFACEFORMAT* format, PALETTEENTRY* /*palette*/,
                                  IDirectDrawSurface7** texture, DWORD* numMipMaps, const char* srcName,
                                  D3DX_FILTERTYPE filterType) {
  if (texture == nullptr) return D3DXERR_INVALIDPARAMS;
  *texture = nullptr;
  if (device == nullptr || srcName == nullptr) return D3DXERR_INVALIDPARAMS;
  Picture image;
  BITMAPINFOHEADER info;
  // The reader reports the picture's size through this callback and gets the buffer from it. The
  // buffer belongs to image, so it is freed on every return path.
  const Bmp24Read read = ReadBmp24(srcName, info, [&image](int pictureWidth, int pictureHeight) -> void* {
    image.width = pictureWidth;
    image.height = pictureHeight;
    image.stride = static_cast<size_t>(Bmp24Stride(pictureWidth));
    // Dividing first detects a byte count that would wrap size_t; a wrapped product would allocate
    // too small a buffer.
    if (image.stride > SIZE_MAX / static_cast<size_t>(pictureHeight)) return nullptr;
    image.pixels.reset(new (std::nothrow) BYTE[image.stride * static_cast<size_t>(pictureHeight)]);
    return image.pixels.get();
  });
  if (read != Bmp24Read::Ok) return E_FAIL;
  const DWORD w = AskedOr(width, static_cast<DWORD>(image.width));
  const DWORD h = AskedOr(height, static_cast<DWORD>(image.height));
  if (w > 16384 || h > 16384) return D3DXERR_INVALIDPARAMS;
  const int full = d3dsoft::FullMipCount(static_cast<int>(w), static_cast<int>(h));
  // A request for more levels than the full chain is cut to the full chain, and no request means
  // all of them.
  const int levels = static_cast<int>(
      std::min<DWORD>(AskedOr(numMipMaps, static_cast<DWORD>(full)), static_cast<DWORD>(full)));
  d3dsoft::SoftSurface* root =
      d3dsoft::SoftSurface::CreateTexture(static_cast<int>(w), static_cast<int>(h), levels, false);
  if (root == nullptr) return E_OUTOFMEMORY;
  FillTopLevel(image, *root);
  // Must run from the largest level down, since each level is averaged from the one just filled.
  for (d3dsoft::SoftSurface* level = root; level->NextLevel() != nullptr; level = level->NextLevel()) {
    Downsample(*level, *level->NextLevel(), filterType == D3DX_FT_POINT);
  }
  // Reached only on success, so a failed call leaves the caller's size, format and level count as
  // they were.
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (format != nullptr) *format = D3DX_SF_X8R8G8B8;
  if (numMipMaps != nullptr) *numMipMaps = static_cast<DWORD>(levels);
  *texture = root;
  return S_OK;
}
