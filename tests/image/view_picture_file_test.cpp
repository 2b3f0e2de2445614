/*
 * Saves small generated pictures through SaveViewPicture and checks what ends up on disk. Fixture
 * makes top-down RGB pixels, AsDib turns them into the ByteImage that the saver takes, and the
 * result is read back by LoadBmp or by ImageMagick and compared with those same RGB bytes.
 * SaveViewPicture returns an empty string on success and a reason otherwise, so the failure tests
 * look at that text and then at the folder's contents. The tests built on the fixture class write
 * only inside its per-process folder.
 */
#include "image/view_picture_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/byte_image.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

// A red "F" on blue, 7 × 5: flips, turns and channel swaps all show.
std::vector<BYTE> Fixture(int w, int h) {
  std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The stem is column 1 and the bars are row 0 up to x = 4 and row 2 up to x = 3, so no flip
      // or half turn maps the shape onto itself.
      const bool f = x == 1 || (y == 0 && x < 5) || (y == 2 && x < 4);
      BYTE* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // The background varies too: red grows with x and green with y, so pixel (6, 4) is (16, 24,
      // 200) and a shifted row or column shows even outside the letter.
      p[0] = f ? 220 : static_cast<BYTE>(10 + x);
      p[1] = f ? 30 : static_cast<BYTE>(20 + y);
      p[2] = f ? 40 : 200;
    }
  return rgb;
}

// The same pixels as a DIB holds them: rows bottom-up, blue-green-red.
struct AsDib {
  AsDib(const std::vector<BYTE>& rgb, int w, int h) {
    image.Allocate(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE* q = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        // With h = 5, the top row y = 0 goes to m_rows[4] and y = 4 to m_rows[0].
        BYTE* p = image.m_rows[h - 1 - y] + 3 * x;
        p[0] = q[2];
        p[1] = q[1];
        p[2] = q[0];
      }
  }
  ByteImage image;
};

class ViewPictureFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("skyvue-view-picture-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const char* name) { return (m_dir / name).string(); }
  // Counts regular files directly in the folder; subdirectories and their contents are left out.
  size_t FilesInDir() {
    size_t n = 0;
    for (auto& entry : fs::directory_iterator(m_dir)) n += entry.is_regular_file();
    return n;
  }
  fs::path m_dir;
};

TEST_F(ViewPictureFile, FormatFollowsTheExtension) {
  struct Case {
    const char* path;
    ViewPictureFormat format;
  };
  // The last two cases have no extension of their own: one has its dot in the folder name, the
  // other has no dot at all.
  for (const Case& c :
       {Case{"a.png", ViewPictureFormat::Png}, Case{"A.PNG", ViewPictureFormat::Png},
        Case{"v.bmp", ViewPictureFormat::Bmp}, Case{"v.Bmp", ViewPictureFormat::Bmp},
        Case{"v.jpg", ViewPictureFormat::Unknown}, Case{"dir.png/v", ViewPictureFormat::Unknown},
        Case{"png", ViewPictureFormat::Unknown}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewPictureFormatOf(c.path), c.format);
  }
}

TEST_F(ViewPictureFile, BmpReadsBackPixelForPixel) {
  const std::vector<BYTE> rgb = Fixture(7, 5);
  // The temporary AsDib owns the image and lives until the whole statement ends, so the reference
  // stays valid during the save.
  ASSERT_EQ(SaveViewPicture(Path("v.bmp"), AsDib(rgb, 7, 5).image), "");
  ByteImage back;
  ASSERT_EQ(back.LoadBmp(Path("v.bmp").c_str()), 1);
  ASSERT_EQ(back.m_width, 7);
  ASSERT_EQ(back.m_height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // Steps by m_stride from m_rows[0] instead of using the row table, so picture row 0 is four
      // strides in.
      const BYTE* p =
          back.m_rows[0] + static_cast<ptrdiff_t>(4 - y) * back.m_stride + 3 * x;  // bottom-up BGR
      const BYTE* q = &rgb[(static_cast<size_t>(y) * 7 + x) * 3];
      EXPECT_EQ(p[2], q[0]) << x << "," << y;
      EXPECT_EQ(p[1], q[1]) << x << "," << y;
      EXPECT_EQ(p[0], q[2]) << x << "," << y;
    }
}

// ImageMagick, an independent reader, sees the same pixels in the PNG.
TEST_F(ViewPictureFile, PngReadsBackInImageMagick) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const std::vector<BYTE> rgb = Fixture(7, 5);
  ASSERT_EQ(SaveViewPicture(Path("v.png"), AsDib(rgb, 7, 5).image), "");
  // The rgb: output is headerless, three bytes per pixel from the top row down, so its 105 bytes
  // compare directly with the fixture.
  ASSERT_EQ(std::system(("convert " + Path("v.png") + " -depth 8 rgb:" + Path("v.rgb")).c_str()), 0);
  const std::vector<BYTE> back = ReadWholeFileBytes(Path("v.rgb"));
  EXPECT_EQ(back, rgb);
}

TEST_F(ViewPictureFile, FailuresKeepTheOldFileAndLeaveNothingBehind) {
  const std::vector<BYTE> rgb = Fixture(7, 5);
  ASSERT_TRUE(WriteWholeFile(Path("old.png"), "old"));
  EXPECT_NE(SaveViewPicture(Path("old.jpg"), AsDib(rgb, 7, 5).image), "");
  EXPECT_NE(SaveViewPicture(Path("missing/v.png"), AsDib(rgb, 7, 5).image), "");
  EXPECT_NE(SaveViewPicture(Path("old.png"), ByteImage()), "");  // nothing to encode
  EXPECT_EQ(ReadWholeFile(Path("old.png")), "old");
  EXPECT_EQ(FilesInDir(), 1u);
  // A good write replaces the old file, with no temporary left.
  ASSERT_EQ(SaveViewPicture(Path("old.png"), AsDib(rgb, 7, 5).image), "");
  EXPECT_EQ(FilesInDir(), 1u);
  // A PNG signature alone takes 8 bytes, so a larger size means that more than the signature was
  // written.
  EXPECT_GT(fs::file_size(Path("old.png")), 8u);
}

// Every write failure gives the reason, keeps the previous file byte for byte
// and leaves no temporary: a missing folder, a folder in the way and the
// file-size limit (a full disk's failure, which would otherwise kill the
// process).
TEST_F(ViewPictureFile, WriteFailuresGiveTheReasonAndKeepThePreviousFile) {
  const std::vector<BYTE> rgb = Fixture(64, 48);  // a BMP of 9 KiB, over the limit below
  // The explicit length keeps the zero byte and the 0xff after the 13 letters; without it the
  // string would end at the zero.
  const std::string previous("previous view\0\xff", 15);
  ASSERT_TRUE(WriteWholeFile(Path("old.bmp"), previous));
  fs::create_directories(m_dir / "dir.png");
  struct Case {
    std::string path;
    int error;
    rlim_t sizeLimit;  // RLIM_INFINITY: none
  } const cases[] = {
      {Path("missing/v.png"), ENOENT, RLIM_INFINITY},
      {Path("dir.png"), EISDIR, RLIM_INFINITY},
      {Path("old.bmp"), EFBIG, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (c.sizeLimit != RLIM_INFINITY) {
      // Only the soft limit drops; with the hard limit unchanged, the process may raise it again
      // afterwards.
      const rlimit limit{c.sizeLimit, saved.rlim_max};
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // The reason is stored first so that the process-wide limit is restored before any check runs
    // or prints.
    const std::string reason = SaveViewPicture(c.path, AsDib(rgb, 64, 48).image);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(reason, c.path + ": " + std::strerror(c.error));
    EXPECT_EQ(ReadWholeFile(Path("old.bmp")), previous);
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dir.png", "old.bmp"}));
  }
}

}  // namespace
