// Taking the view area out of the main window's client pixels.
#include "app/view_capture.h"

#include <new>

#include "platform/win/window_state.h"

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
