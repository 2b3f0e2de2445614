// Device contexts over 32-bit pixel targets (see device_context.h).
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The context keeps its own copy of the target description, but the pixels behind bits still
// belong to the caller: they must outlive the context, and deleting the context does not free
// them.
HDC CreatePixelTargetDC(const PixelTarget& target, std::function<void(const RECT&)> onChanged) {
  HDC dc = new HDC__;
  dc->target = target;
  dc->onChanged = std::move(onChanged);
  return dc;
}

void DeletePixelTargetDC(HDC dc) { delete dc; }

// The mode is stored and handed back unchecked. StretchDIBits picks the nearest pixel whatever the
// mode is.
int SetStretchBltMode(HDC hdc, int mode) {
  if (!hdc) return 0;
  const int previous = hdc->stretchMode;
  hdc->stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC hdc) { return hdc ? hdc->stretchMode : 0; }

namespace {

// The part of [x0, x1) × [y0, y1) inside the target; empty when x0 >= x1.
RECT ClipToTarget(const PixelTarget& t, LONG x0, LONG y0, LONG x1, LONG y1) {
  RECT r{std::max<LONG>(x0, 0), std::max<LONG>(y0, 0), std::min<LONG>(x1, t.width),
         std::min<LONG>(y1, t.height)};
  // Rectangles that miss the target, wholly or by having no area, collapse to one all-zero form,
  // so no negative extents reach the callers.
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Called after the pixels are written, so a listener sees the finished picture. Calling an empty
// std::function would throw, hence the first test.
void Notify(HDC hdc, const RECT& r) {
  if (hdc->onChanged && !IsEmpty(r)) hdc->onChanged(r);
}

// `count` DIB pixels of 3 or 4 bytes to 32-bit texels: blue, green, red, 0.
void CopyRow(const BYTE* src, int bytesPerPixel, size_t count, BYTE* dst) {
  if (bytesPerPixel == 4) {
    size_t k = 0;
#if defined(__SSE2__)
    // In little-endian order the mask keeps blue, green and red and clears the fourth byte.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    // Four pixels a step, with unaligned loads and stores because a row may start at any address.
    // The scalar loop below takes the remaining 0 to 3 pixels, or all of them without SSE2.
    for (; k + 4 <= count; k += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * k), _mm_and_si128(v, colour));
    }
#endif
    for (; k < count; ++k) {
      uint32_t v;
      std::memcpy(&v, src + 4 * k, 4);
      v &= 0x00FFFFFFu;
      std::memcpy(dst + 4 * k, &v, 4);
    }
    return;
  }
  for (size_t k = 0; k < count; ++k, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 0;
  }
}

}  // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  if (!hdc || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0 || destWidth == 0 || destHeight == 0 || srcWidth <= 0 ||
      srcHeight <= 0) {
    return 0;
  }
  const int dibWidth = h.biWidth;
  const bool bottomUp = h.biHeight > 0;
  const int dibHeight = bottomUp ? h.biHeight : -h.biHeight;
  const int bytesPerPixel = h.biBitCount / 8;
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, rounded up to 16.
  const size_t dibStride = (static_cast<size_t>(dibWidth) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
  const BYTE* dib = static_cast<const BYTE*>(bits);

  // A negative destination extent mirrors: walk the destination from the
  // other edge.
  const bool mirrorX = destWidth < 0;
  const bool mirrorY = destHeight < 0;
  const int dw = mirrorX ? -destWidth : destWidth;
  const int dh = mirrorY ? -destHeight : destHeight;
  // With a negative extent, xDest is the rightmost column covered: xDest = 9 and destWidth = -10
  // give left = 9 - 10 + 1 = 0, so columns 0 to 9 are drawn.
  const int left = mirrorX ? xDest + destWidth + 1 : xDest;
  const int top = mirrorY ? yDest + destHeight + 1 : yDest;

  const PixelTarget& t = hdc->target;
  const RECT clip = ClipToTarget(t, left, top, left + dw, top + dh);
  if (IsEmpty(clip)) return 0;

  // Source column for each destination column, nearest pixel.
  std::vector<int> srcColumn(static_cast<size_t>(clip.right - clip.left));
  for (LONG x = clip.left; x < clip.right; ++x) {
    // Counted from the unclipped left edge, so clipping hides columns without shifting or
    // rescaling the rest. Two source columns over five destination columns give 0, 0, 0, 1, 1;
    // mirrored, 1, 1, 0, 0, 0. The product is 64-bit so that large extents do not overflow.
    int i = static_cast<int>(x - left);
    if (mirrorX) i = dw - 1 - i;
    srcColumn[static_cast<size_t>(x - clip.left)] =
        xSrc + static_cast<int>(static_cast<long long>(i) * srcWidth / dw);
  }

  // Unscaled and inside the DIB: whole rows copy without the column table.
  const bool contiguous = !mirrorX && srcWidth == dw && srcColumn.front() >= 0 && srcColumn.back() < dibWidth;
  int rowsCopied = 0;
  for (LONG y = clip.top; y < clip.bottom; ++y) {
    int j = static_cast<int>(y - top);
    if (mirrorY) j = dh - 1 - j;
    // Row j of the destination rectangle, counted from its top, shows the
    // source rectangle's row j from the top. For a bottom-up DIB the source
    // rectangle's origin is its bottom-left corner.
    const int fromTop = static_cast<int>(static_cast<long long>(j) * srcHeight / dh);
    int dibRow;
    if (bottomUp) {
      // Row 0 of a bottom-up DIB is the picture's lowest: with ySrc = 0 and srcHeight = 4, the top
      // destination row reads DIB row 3.
      dibRow = ySrc + (srcHeight - 1 - fromTop);
    } else {
      dibRow = ySrc + fromTop;
    }
    // Destination rows whose source lies outside the DIB keep their old pixels and are not
    // counted.
    if (dibRow < 0 || dibRow >= dibHeight) continue;
    const BYTE* srcRow = dib + static_cast<size_t>(dibRow) * dibStride;
    BYTE* dst = t.bits + static_cast<size_t>(y) * t.pitch + static_cast<size_t>(clip.left) * 4;
    if (contiguous) {
      CopyRow(srcRow + static_cast<size_t>(srcColumn.front()) * bytesPerPixel, bytesPerPixel, srcColumn.size(), dst);
      ++rowsCopied;
      continue;
    }
    for (size_t k = 0; k < srcColumn.size(); ++k, dst += 4) {
      const int sx = srcColumn[k];
      if (sx < 0 || sx >= dibWidth) continue;
      const BYTE* p = srcRow + static_cast<size_t>(sx) * bytesPerPixel;
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
      dst[3] = 0;
    }
    // The count is of destination rows, so enlarging 2 source rows to 10 visible ones returns 10.
    ++rowsCopied;
  }
  Notify(hdc, clip);
  return rowsCopied;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (!hdc || !hdcSrc || rop != SRCCOPY || cx <= 0 || cy <= 0) return FALSE;
  const PixelTarget& dst = hdc->target;
  const PixelTarget& src = hdcSrc->target;
  // Clip against both the source and the destination.
  LONG sx0 = x1, sy0 = y1, dx0 = x, dy0 = y, w = cx, h = cy;
  // Cutting one side moves the other by the same amount, keeping source and destination pixels
  // paired: sx0 = -3, dx0 = 5, w = 10 become 0, 8 and 7. The later destination cuts only raise the
  // source origin, so it stays non-negative.
  if (sx0 < 0) { dx0 -= sx0; w += sx0; sx0 = 0; }
  if (sy0 < 0) { dy0 -= sy0; h += sy0; sy0 = 0; }
  if (dx0 < 0) { sx0 -= dx0; w += dx0; dx0 = 0; }
  if (dy0 < 0) { sy0 -= dy0; h += dy0; dy0 = 0; }
  w = std::min<LONG>({w, src.width - sx0, dst.width - dx0});
  h = std::min<LONG>({h, src.height - sy0, dst.height - dy0});
  // Nothing left after clipping counts as success, but no change is reported. The minimums above
  // can be negative when an origin lies beyond the far edge.
  if (w <= 0 || h <= 0) return TRUE;
  for (LONG row = 0; row < h; ++row) {
    const BYTE* s = src.bits + static_cast<size_t>(sy0 + row) * src.pitch + static_cast<size_t>(sx0) * 4;
    BYTE* d = dst.bits + static_cast<size_t>(dy0 + row) * dst.pitch + static_cast<size_t>(dx0) * 4;
    std::memmove(d, s, static_cast<size_t>(w) * 4);
  }
  Notify(hdc, RECT{dx0, dy0, dx0 + w, dy0 + h});
  return TRUE;
}

void FillTargetRect(HDC hdc, const RECT& rect, COLORREF color) {
  if (!hdc) return;
  const PixelTarget& t = hdc->target;
  const RECT clip = ClipToTarget(t, rect.left, rect.top, rect.right, rect.bottom);
  if (IsEmpty(clip)) return;
  for (LONG y = clip.top; y < clip.bottom; ++y) {
    BYTE* d = t.bits + static_cast<size_t>(y) * t.pitch + static_cast<size_t>(clip.left) * 4;
    for (LONG x = clip.left; x < clip.right; ++x, d += 4) {
      // A COLORREF has red in its lowest byte while the target stores blue first, so 0x000000FF is
      // written as 0, 0, 255, 0.
      d[0] = GetBValue(color);
      d[1] = GetGValue(color);
      d[2] = GetRValue(color);
      d[3] = 0;
    }
  }
  Notify(hdc, clip);
}
