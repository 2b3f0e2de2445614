#include "platform/gdi/device_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 32-bit target with a known fill, owning its pixels.
struct Target {
  Target(int w, int h) : pixels(static_cast<size_t>(w) * h * 4, 0xEE) {
    target = PixelTarget{pixels.data(), w, h, w * 4};
    // The callback keeps `this`, so a Target must stay where it was built and must not be copied
    // or moved.
    dc = CreatePixelTargetDC(target, [this](const RECT& r) { changed.push_back(r); });
  }
  // The destructor body runs before the members are destroyed, so the context goes while its
  // pixels and the list of changes still exist.
  ~Target() { DeletePixelTargetDC(dc); }
  const BYTE* At(int x, int y) const { return &pixels[static_cast<size_t>(y) * target.pitch + x * 4]; }
  std::vector<BYTE> pixels;
  PixelTarget target;
  HDC dc;
  std::vector<RECT> changed;
};

// A 2 × 2 bottom-up 24-bit DIB: its first row in memory is the bottom row.
struct Dib {
  Dib() {
    info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Row 0 (bottom): red, green. Row 1 (top): blue, white. Rows padded to 8 bytes.
    const BYTE data[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    std::copy(data, data + 16, bits);
  }
  BITMAPINFO info{};
  BYTE bits[16];
};

// Compares blue, green and red in memory order; the fourth byte is left unchecked.
void ExpectPixel(const Target& t, int x, int y, BYTE b, BYTE g, BYTE r) {
  SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
  EXPECT_EQ(t.At(x, y)[0], b);
  EXPECT_EQ(t.At(x, y)[1], g);
  EXPECT_EQ(t.At(x, y)[2], r);
}

TEST(StretchDIBits, BottomUpDibLandsWithItsFirstRowAtTheBottom) {
  Target t(4, 4);
  Dib dib;
  EXPECT_EQ(StretchDIBits(t.dc, 1, 1, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
  ExpectPixel(t, 1, 2, 0, 0, 255);      // bottom left: red
  ExpectPixel(t, 2, 2, 0, 255, 0);      // bottom right: green
  ExpectPixel(t, 1, 1, 255, 0, 0);      // top left: blue
  ExpectPixel(t, 2, 1, 255, 255, 255);  // top right: white
  ExpectPixel(t, 0, 0, 0xEE, 0xEE, 0xEE);
  ASSERT_EQ(t.changed.size(), 1u);
  EXPECT_EQ(t.changed[0].left, 1);
  // The rectangle's bottom is exclusive: start row 1 plus 2 rows gives 3.
  EXPECT_EQ(t.changed[0].bottom, 3);
}

TEST(StretchDIBits, DoublingRepeatsEachSourcePixel) {
  Target t(4, 4);
  Dib dib;
  StretchDIBits(t.dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool top = y < 2, left = x < 2;
      const BYTE* p = t.At(x, y);
      SCOPED_TRACE(testing::Message() << x << "," << y);
      if (top && left) {
        EXPECT_EQ(p[0], 255);  // blue
      } else if (top) {
        EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);  // white
      } else if (left) {
        EXPECT_EQ(p[2], 255);  // red
      } else {
        EXPECT_EQ(p[1], 255);  // green
      }
    }
  }
}

TEST(StretchDIBits, TopDownDibAndClippingAtTheTargetEdges) {
  Target t(2, 2);
  Dib dib;
  dib.info.bmiHeader.biHeight = -2;  // first row in memory is now the top row
  // Starting at x = -1, source column 0 falls outside and column 1 lands on x = 0. Target column 1
  // has no source pixel left and keeps its fill.
  StretchDIBits(t.dc, -1, 0, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY);
  ExpectPixel(t, 0, 0, 0, 255, 0);      // right column of the top row
  ExpectPixel(t, 0, 1, 255, 255, 255);  // right column of the bottom row
  ExpectPixel(t, 1, 0, 0xEE, 0xEE, 0xEE);
}

TEST(StretchDIBits, RefusesWhatItCannotDraw) {
  Target t(2, 2);
  Dib dib;
  struct Case {
    const char* name;
    WORD bits;
    DWORD compression;
    DWORD rop;
  } cases[] = {{"8-bit", 8, BI_RGB, SRCCOPY}, {"compressed", 24, 1, SRCCOPY}, {"other rop", 24, BI_RGB, 0x00EE0086}};
  // Each round sets both header fields again. The last one leaves a drawable 24-bit DIB behind, so
  // the call with the null context below can fail only because of the context.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dib.info.bmiHeader.biBitCount = c.bits;
    dib.info.bmiHeader.biCompression = c.compression;
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, DIB_RGB_COLORS, c.rop), 0);
  }
  EXPECT_EQ(t.pixels[0], 0xEE);
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(StretchDIBits, UnscaledDrawsCopyWholeRowsOfEitherDepth) {
  // 24- and 32-bit bottom-up DIBs of an odd width, drawn 1:1 from an offset
  // source rectangle, partly off the target's left and bottom edges and
  // partly past the DIB's right edge (those columns are left alone): every
  // pixel drawn is its DIB pixel with a zero fourth byte.
  constexpr int kW = 13, kH = 5;
  for (int bits : {24, 32}) {
    SCOPED_TRACE(testing::Message() << bits << "-bit");
    const int stride = ((kW * bits / 8) + 3) & ~3;
    std::vector<BYTE> dib(static_cast<size_t>(stride) * kH);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<BYTE>(i * 37 + 11);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, kW, kH, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
    struct Draw {
      int xDest, yDest, width, height, xSrc, ySrc;
    } const draws[] = {{0, 0, 13, 5, 0, 0}, {-3, 2, 11, 4, 1, 0}, {4, 1, 12, 3, 2, 1}};
    for (const Draw& d : draws) {
      SCOPED_TRACE(testing::Message() << "dest " << d.xDest << "," << d.yDest << " src " << d.xSrc << "," << d.ySrc);
      Target t(16, 4);
      StretchDIBits(t.dc, d.xDest, d.yDest, d.width, d.height, d.xSrc, d.ySrc, d.width, d.height, dib.data(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
          const int i = x - d.xDest, j = y - d.yDest;  // within the destination rectangle
          const int column = d.xSrc + i;
          const int row = d.ySrc + (d.height - 1 - j);  // bottom-up: counted from the last row in memory
          const bool drawn = i >= 0 && i < d.width && j >= 0 && j < d.height && column < kW && row >= 0 && row < kH;
          const BYTE* p = t.At(x, y);
          if (!drawn) {
            ASSERT_TRUE(p[0] == 0xEE && p[1] == 0xEE && p[2] == 0xEE && p[3] == 0xEE) << x << "," << y;
            continue;
          }
          const BYTE* q = &dib[static_cast<size_t>(row) * stride + static_cast<size_t>(column) * (bits / 8)];
          ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == 0) << x << "," << y;
        }
      }
    }
  }
}

TEST(BitBlt, CopiesAClippedRectangleBetweenTargets) {
  Target src(3, 3), dst(3, 3);
  // The blue byte of pixel (x, y) becomes y * 3 + x, so a copied value tells where it came from: 4
  // is (1, 1).
  for (int i = 0; i < 9; ++i) src.pixels[static_cast<size_t>(i) * 4] = static_cast<BYTE>(i);
  // From (1, 1) only 2 × 2 of the 5 × 5 pixels fit into the target.
  EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 5, 5, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(1, 1)[0], 0);
  EXPECT_EQ(dst.At(2, 2)[0], 4);
  EXPECT_EQ(dst.At(2, 1)[0], 1);
  EXPECT_EQ(dst.At(0, 0)[0], 0xEE);
  // With the source starting at (-1, -1), only target pixel (1, 1) has a source pixel inside,
  // namely (0, 0).
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, -1, -1, SRCCOPY));
  EXPECT_EQ(dst.At(1, 1)[0], 0);
  EXPECT_EQ(dst.At(0, 0)[0], 0xEE);
}

TEST(StretchMode, SetReturnsThePreviousMode) {
  Target t(1, 1);
  EXPECT_EQ(SetStretchBltMode(t.dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(t.dc), COLORONCOLOR);
  EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);
}

}  // namespace
