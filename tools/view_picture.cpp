// Capturing the view area and saving pictures.
#include "tools/view_picture.h"

#include <new>
#include <vector>

#include "image/view_picture_file.h"
#include "platform/win/window_state.h"
#include "tools/cli_values.h"

bool CaptureViewArea(const CWnd& window, ByteImage& out) {
  const WindowState* state = window.State();
  if (!state) return false;
  const PixelTarget& client = state->client;
  if (!client.bits || client.width < kViewAreaLeft + kViewAreaWidth ||
      client.height < kViewAreaTop + kViewAreaHeight)
    return false;
  out.Allocate(kViewAreaWidth, kViewAreaHeight);
  if (!out.m_rows) throw std::bad_alloc();  // the command's ordinary failure for lack of memory
  for (int y = 0; y < kViewAreaHeight; ++y) {
    const BYTE* src = client.bits + static_cast<size_t>(kViewAreaTop + y) * client.pitch + kViewAreaLeft * 4;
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

// PNG through the viewer's own encoder (Save View As), which takes the
// picture top row first in red, green, blue.
bool SavePng(const ByteImage& image, const std::string& path, std::string& error) {
  const int w = image.m_width, h = image.m_height;
  std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = image.m_rows[h - 1 - y];
    BYTE* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  const std::string reason = SaveViewPicture(path, rgb, w, h);
  if (reason.empty()) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

}  // namespace

bool SavePicture(const ByteImage& image, const std::string& path, std::string& error) {
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) {
    error = "no picture to write to " + path;
    return false;
  }
  if (HasExtension(path, ".png")) return SavePng(image, path, error);
  if (image.SaveBmp(path.c_str(), &error) == 1) return true;
  error = "cannot write " + error;
  return false;
}
