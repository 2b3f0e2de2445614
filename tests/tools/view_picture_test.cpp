/*
 * Checks both ends of the picture path: pixels painted on the dialog must arrive in a ByteImage,
 * and a ByteImage must survive being saved and read back. Expected values depend on ByteImage
 * keeping its rows bottom-up with blue first. Only the capture test needs the shared window; the
 * saving test fills a tiny image by hand.
 */
#include "tools/view_picture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/viewer_files.h"
#include "tests/tools/shared_viewer.h"

// stb_image reads the PNG files back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Marks at the view area's top-left and bottom-right pixels, in the client.
TEST(ViewPicture, CapturesTheViewAreaBottomUp) {
  HeadlessViewer& viewer = SharedViewer();
  {
    CClientDC dc(&viewer.Dlg());
    dc.FillSolidRect(RECT{0, 0, 672, 520}, RGB(1, 2, 3));
    // The view area starts at client (16, 16), so its last pixel is (16 + 639, 16 + 479) = (655,
    // 495). RECT excludes its right and bottom edges, so each mark covers one pixel.
    dc.FillSolidRect(RECT{16, 16, 17, 17}, RGB(200, 10, 20));
    dc.FillSolidRect(RECT{655, 495, 656, 496}, RGB(5, 60, 250));
  }
  ByteImage area;
  ASSERT_TRUE(CaptureViewArea(viewer.Dlg(), area));
  ASSERT_EQ(area.m_width, 640);
  ASSERT_EQ(area.m_height, 480);
  EXPECT_EQ(BmpPixel(area, 0, 0), (std::vector<int>{20, 10, 200}));
  EXPECT_EQ(BmpPixel(area, 639, 479), (std::vector<int>{250, 60, 5}));
  EXPECT_EQ(BmpPixel(area, 1, 0), (std::vector<int>{3, 2, 1}));
}

TEST(ViewPicture, SavesBmpOrPngByTheExtension) {
  TestDirectory dir("view-picture");
  ByteImage image;
  image.Allocate(3, 2);
  // The 18 bytes all differ (0 to 8, then 10 to 18), so a swapped row, pixel or channel shows up.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) image.m_rows[y][x] = static_cast<BYTE>(10 * y + x);
  std::string error;
  ASSERT_TRUE(SavePicture(image, dir / "a.bmp", error)) << error;
  ByteImage back;
  ASSERT_EQ(back.LoadBmp((dir / "a.bmp").c_str()), 1);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(back.m_rows[y], image.m_rows[y], 9), 0) << y;

  ASSERT_TRUE(SavePicture(image, dir / "a.PNG", error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load((dir / "a.PNG").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // PNG is top-down red-green-blue: its first pixel is the BMP's top row (1), reversed.
  EXPECT_EQ(rgb[0], image.m_rows[1][2]);
  EXPECT_EQ(rgb[1], image.m_rows[1][1]);
  EXPECT_EQ(rgb[2], image.m_rows[1][0]);
  // Index 11 skips the top row's 9 bytes and lands on the bottom-left pixel's blue.
  EXPECT_EQ(rgb[3 * 3 + 2], image.m_rows[0][0]);
  stbi_image_free(rgb);

  EXPECT_FALSE(SavePicture(image, "/nonexistent/skyvue/a.png", error));
  EXPECT_EQ(error, "cannot write /nonexistent/skyvue/a.png: No such file or directory");
  // An image without pixels must fail without leaving a file behind.
  ByteImage empty;
  EXPECT_FALSE(SavePicture(empty, dir / "b.bmp", error));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.bmp"));
}

}  // namespace
