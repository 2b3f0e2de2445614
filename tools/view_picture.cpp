// Capturing the view area and saving pictures.
#include "tools/view_picture.h"

#include <vector>

#include "platform/win/window_state.h"
#include "tools/cli_values.h"

// PNG goes through stb's writer (Debian libstb-dev) unless the build was
// configured with SKYVUE_PNG=OFF.
#if SKYVUE_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
#endif

// Copies the view area out of a window's client pixels and saves byte images as PNG or BMP.
// CaptureViewArea turns top-down rows of four-byte pixels into bottom-up rows of three, the layout
// SavePicture expects. SavePng flips the rows back and swaps red and blue, because stb takes the
// top row first in red, green, blue. SKYVUE_PNG decides at build time whether the PNG branch can
// write.
bool CaptureViewArea(const CWnd& window, ByteImage& out) {
  const WindowState* state = window.State();
  if (!state) return false;
  const PixelTarget& client = state->client;
  // The client area must be at least 656 x 496, the margin plus the view area. `out` is untouched
  // when this fails.
  if (!client.bits || client.width < kViewAreaLeft + kViewAreaWidth ||
      client.height < kViewAreaTop + kViewAreaHeight)
    return false;
  out.Allocate(kViewAreaWidth, kViewAreaHeight);
  if (!out.m_rows) return false;
  for (int y = 0; y < kViewAreaHeight; ++y) {
    // The pitch counts bytes, so the first source pixel lies 16 rows and 64 bytes in.
    const BYTE* src = client.bits + static_cast<size_t>(kViewAreaTop + y) * client.pitch + kViewAreaLeft * 4;
    // Flips the rows: y = 0 goes to row 479 and y = 479 to row 0.
    BYTE* dst = out.m_rows[kViewAreaHeight - 1 - y];
    for (int x = 0; x < kViewAreaWidth; ++x) {
      // Both are blue, green, red; the client's fourth byte is unused.
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return true;
}

namespace {

#if SKYVUE_PNG
bool SavePng(const ByteImage& image, const std::string& path) {
  const int w = image.m_width, h = image.m_height;
  // The cast comes first so that the whole product is computed in size_t; 640 x 480 needs 921600
  // bytes.
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = image.m_rows[h - 1 - y];
    unsigned char* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  // The last argument is the row stride in bytes, w * 3 because `rgb` has no padding. stb returns
  // 0 on failure.
  return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}
#endif

}  // namespace

bool SavePicture(const ByteImage& image, const std::string& path, std::string& error) {
  // SavePng relies on this check: it uses the rows and sizes without testing them.
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) {
    error = "no picture to write to " + path;
    return false;
  }
  if (HasExtension(path, ".png")) {
#if SKYVUE_PNG
    if (SavePng(image, path)) return true;
    error = "cannot write " + path;
#else
    // A .png path is refused in such a build, not filled with BMP data under the wrong name.
    error = "cannot write " + path + ": this build has no PNG writer (SKYVUE_PNG=OFF), write a .bmp";
#endif
    return false;
  }
  // Any other extension, or none, gives a BMP.
  if (image.SaveBmp(path.c_str()) == 1) return true;
  error = "cannot write " + path;
  return false;
}
