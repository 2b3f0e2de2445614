/*
 * Pictures are written to temporary files, loaded back through LoadEnvironmentCross, and the
 * resulting cross, layout, format and error text are checked. WriteFlat and Fill make the inputs,
 * the first with values that change from pixel to pixel, the second with one value throughout.
 * Expected pixels come from a second route through the library, such as a direct read or the whole
 * normalising pass, and are compared byte for byte. Each test removes the files it made as its
 * last step, so a failed ASSERT leaves them behind.
 */
#include "image/environment_loading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/cube_layers.h"
#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "image/picture_file.h"
#include "tests/image/temp_path.h"
#include "tests/support/whole_file.h"

namespace {

// Red grows with the column and green with the row: at 64 x 32 red runs from 1 to 64 and green
// from 1 to 32. ASSERT_EQ returns from the enclosing function on failure, which is why this helper
// has to return void.
void WriteFlat(const std::string& path, int width, int height) {
  FloatImage image;
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 1.0f + x;
      p[1] = 1.0f + y;
      p[2] = 0.5f;
    }
  ASSERT_EQ(WriteHdr(image, path.c_str(), true), 1);
}

TEST(LoadEnvironmentCross, LatLongPicturesBecomeCrossesOfTheDefaultOrAskedSize) {
  const std::string path = TempPath("pano.hdr");
  WriteFlat(path, 64, 32);
  const struct {
    // Zero and negative requests both select the default face, here 64 / 4 = 16. A positive
    // request is taken as it is, even when it exceeds that default, as 40 does.
    int asked, face;
  } cases[] = {{0, 16}, {-3, 16}, {5, 5}, {40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked);
    FloatImage out;
    int progressCalls = 0, lastRows = 0;
    EnvironmentLoadInfo info;
    std::string error;
    const EnvironmentLoadResult result =
        LoadEnvironmentCross(path.c_str(), out, c.asked, &info, error, 2, [&](int rows, int total) {
          ++progressCalls;
          EXPECT_EQ(total, 32);
          // lastRows starts at 0, so the first report must already cover at least one row, and a
          // repeated or falling count fails. Progress counts rows of the 32-row source picture,
          // not of the cross.
          EXPECT_GT(rows, lastRows);
          lastRows = rows;
        });
    ASSERT_EQ(result, EnvironmentLoadResult::Ok) << error;
    EXPECT_EQ(info.layout, EnvironmentLayout::LatLong);
    EXPECT_EQ(info.width, 64);
    // A vertical cross is three faces wide and four high, so a face of 5 gives 15 x 20.
    EXPECT_EQ(out.m_width, 3 * c.face);
    EXPECT_EQ(out.m_height, 4 * c.face);
    EXPECT_GE(progressCalls, 1);
    EXPECT_EQ(lastRows, 32);
  }
  std::remove(path.c_str());
}

TEST(LoadEnvironmentCross, OtherPicturesAreReadAsTheyAre) {
  const std::string path = TempPath("cross.hdr");
  // 30 x 40 is already 3:4 with faces of 10. The size 8 asked for below would mean 24 x 32 if it
  // were applied, so the unchanged size shows that it affects only panoramas.
  WriteFlat(path, 30, 40);
  FloatImage out, expected;
  ASSERT_EQ(expected.LoadHdr(path.c_str()), 1);
  EnvironmentLoadInfo info;
  std::string error;
  ASSERT_EQ(LoadEnvironmentCross(path.c_str(), out, 8, &info, error), EnvironmentLoadResult::Ok) << error;
  EXPECT_EQ(info.layout, EnvironmentLayout::VerticalCross);
  ASSERT_EQ(out.m_width, 30);
  ASSERT_EQ(out.m_height, 40);
  // One memcmp from the first row covers the whole image because the rows lie one after another in
  // memory.
  EXPECT_EQ(std::memcmp(out.m_rows[0], expected.m_rows[0], out.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

TEST(LoadEnvironmentCross, FailuresKeepTheImageAndSayWhy) {
  FloatImage out;
  out.Allocate(3, 4);
  // The row table's address serves as the image's identity: if a failed load reallocated the
  // image, the comparison at the end would see another pointer.
  float** before = out.m_rows;
  std::string error;
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.hdr").c_str(), out, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");

  const std::string path = TempPath("cut.hdr");
  WriteFlat(path, 64, 32);
  // Cutting from the end keeps the header intact, so the file is still recognised and the failure
  // comes from its pixels.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
  EXPECT_EQ(LoadEnvironmentCross(path.c_str(), out, 0, nullptr, error), EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "damaged or truncated pixel data");
  EXPECT_EQ(out.m_rows, before);
  std::remove(path.c_str());
}

void Fill(FloatImage& image, int width, int height, float value) {
  image.Allocate(width, height);
  std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), value);
}

TEST(LoadEnvironmentCross, EveryLayoutOfEitherFormatBecomesAVerticalCross) {
  // Faces are 4 pixels wide in the first three cases, giving 12 x 16. The 32 x 16 panorama gets
  // the default face of 32 / 4 = 8, hence 24 x 32.
  const struct {
    const char* name;
    int width, height;
    EnvironmentLayout layout;
    int crossWidth, crossHeight;
  } cases[] = {
      {"vertical.hdr", 12, 16, EnvironmentLayout::VerticalCross, 12, 16},
      {"horizontal.exr", 16, 12, EnvironmentLayout::HorizontalCross, 12, 16},
      {"strip.hdr", 4, 24, EnvironmentLayout::CubeStrip, 12, 16},
      {"latlong.exr", 32, 16, EnvironmentLayout::LatLong, 24, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    FloatImage picture;
    Fill(picture, c.width, c.height, 0.5f);
    std::string error;
    const bool exr = std::string(c.name).ends_with(".exr");
    // The two writers report success differently, one as a bool and the other as 1, so both are
    // reduced to a bool here.
    ASSERT_TRUE(exr ? WriteOpenExr(picture, path.c_str(), error) : WriteHdr(picture, path.c_str(), true) == 1);
    FloatImage cross;
    EnvironmentLoadInfo info;
    ASSERT_EQ(LoadEnvironmentCross(path.c_str(), cross, 0, &info, error), EnvironmentLoadResult::Ok) << error;
    EXPECT_EQ(info.layout, c.layout);
    EXPECT_EQ(info.file.format, exr ? PictureFormat::OpenExr : PictureFormat::Radiance);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(cross.m_width, c.crossWidth);
    EXPECT_EQ(cross.m_height, c.crossHeight);
    // The sample must avoid the cross's empty corners. For 12 x 16 it is row 7, column 6, inside
    // the face that spans rows and columns 4 to 7.
    EXPECT_NEAR(cross.Pixel(cross.m_height / 2 - 1, cross.m_width / 2)[1], 0.5f, 0.01f);  // a face texel
    // A panorama's conversion hands on the maxima the normalisation needs.
    if (c.layout == EnvironmentLayout::LatLong) {
      ASSERT_TRUE(info.channelMax);
      // ChannelMax takes inclusive bounds, hence the - 1 on both sizes.
      EXPECT_EQ(*info.channelMax, cross.ChannelMax(0, 0, cross.m_width - 1, cross.m_height - 1));
    } else {
      EXPECT_FALSE(info.channelMax);
    }
    // Whichever way it goes, the loaded cross normalises with the bits of
    // the whole pass.
    FloatImage whole;
    // The copy has to be taken before normalising, which changes the image in place.
    whole.Allocate(cross.m_width, cross.m_height);
    std::copy(cross.m_rows[0], cross.m_rows[0] + cross.FloatCount(), whole.m_rows[0]);
    EXPECT_EQ(NormaliseLoadedCross(cross, info), NormaliseEnvironment(whole));
    EXPECT_EQ(std::memcmp(cross.m_rows[0], whole.m_rows[0], sizeof(float) * cross.FloatCount()), 0);
    std::remove(path.c_str());
  }
}

// A FIFO is opened once and read front to back: the format is told from its
// first bytes, which the reader then gets too (OpenEXR through memory, as the
// library seeks). Every layout and format loads exactly as from the file, and
// LoadPictureFile reads the same picture through a FIFO as from the file.
TEST(LoadEnvironmentCross, AFifoLoadsExactlyAsItsFileDoes) {
  const struct {
    const char* name;
    int width, height;
  } cases[] = {
      {"fifo-vertical.hdr", 12, 16},
      {"fifo-vertical.exr", 12, 16},
      {"fifo-latlong.hdr", 64, 32},
      {"fifo-latlong.exr", 64, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    FloatImage picture;
    picture.Allocate(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The channels repeat every 7 columns, 5 rows and 3 diagonals, so shifted or swapped
        // pixels would change the compared bytes.
        float* p = picture.Pixel(y, x);
        p[0] = 0.25f * (1 + x % 7);
        p[1] = 0.5f * (1 + y % 5);
        p[2] = 1.0f + (x + y) % 3;
      }
    std::string error;
    const bool exr = std::string(c.name).ends_with(".exr");
    ASSERT_TRUE(exr ? WriteOpenExr(picture, path.c_str(), error) : WriteHdr(picture, path.c_str(), true) == 1);
    const std::string bytes = ReadWholeFile(path);
    FloatImage fromFile, fromFileWhole;
    ASSERT_EQ(LoadEnvironmentCross(path.c_str(), fromFile, 0, nullptr, error), EnvironmentLoadResult::Ok) << error;
    ASSERT_TRUE(LoadPictureFile(path.c_str(), fromFileWhole, nullptr, error)) << error;

    const std::string fifo = TempPath(std::string("pipe-") + c.name);
    // The first pass loads a cross and the second the plain picture, each compared with its own
    // reference from the regular file.
    for (int load = 0; load < 2; ++load) {
      // mkfifo fails if the path exists, and the first pass leaves its FIFO in place for the
      // second.
      std::remove(fifo.c_str());
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      // The writer blocks until the loader opens the FIFO, and a second open
      // would find no writer: the load hangs or fails unless it opens once.
      std::thread feeder([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        for (std::size_t at = 0; at < bytes.size();) {
          // A pipe may accept fewer bytes than offered, so the loop advances by what was really
          // written.
          const ssize_t n = ::write(fd, bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
        ::close(fd);
      });
      FloatImage piped;
      EnvironmentLoadInfo info;
      bool ok = false;
      if (load == 0) {
        ok = LoadEnvironmentCross(fifo.c_str(), piped, 0, &info, error) == EnvironmentLoadResult::Ok;
      } else {
        ok = LoadPictureFile(fifo.c_str(), piped, &info.file, error);
      }
      // Join before any ASSERT: an early return would destroy a joinable thread, which terminates
      // the program, and the thread uses local variables by reference.
      feeder.join();
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(info.file.format, exr ? PictureFormat::OpenExr : PictureFormat::Radiance);
      const FloatImage& expected = load == 0 ? fromFile : fromFileWhole;
      ASSERT_EQ(piped.m_width, expected.m_width);
      ASSERT_EQ(piped.m_height, expected.m_height);
      EXPECT_EQ(std::memcmp(piped.m_rows[0], expected.m_rows[0],
                            sizeof(float) * 3 * static_cast<std::size_t>(piped.m_width) * piped.m_height),
                0);
    }
    std::remove(fifo.c_str());
    std::remove(path.c_str());
  }
}

TEST(LoadEnvironmentCross, AFailureLeavesTheCallersImage) {
  FloatImage cross;
  Fill(cross, 3, 4, 7.0f);
  const std::string odd = TempPath("odd.hdr");
  FloatImage picture;
  // 13 x 5 fits none of the known layouts, so the file reads well but is refused for its shape,
  // and the error text carries its size.
  Fill(picture, 13, 5, 1.0f);
  ASSERT_EQ(WriteHdr(picture, odd.c_str(), true), 1);
  std::string error;
  EXPECT_EQ(LoadEnvironmentCross(odd.c_str(), cross, 0, nullptr, error), EnvironmentLoadResult::UnknownLayout);
  EXPECT_EQ(error, "13 x 5 pixels");
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.exr").c_str(), cross, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_EQ(cross.m_width, 3);
  // Row 3, column 2 is the last pixel of the 3 x 4 image, and it must still hold its fill value
  // after both failures.
  EXPECT_EQ(cross.Pixel(3, 2)[0], 7.0f);
  std::remove(odd.c_str());
}

}  // namespace
