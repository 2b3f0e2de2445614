// The fuzzers' seed corpus holds one small valid file of every form the
// readers accept; each must load, so the seeds stay meaningful.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

std::filesystem::path Corpus(const char* reader) { return std::filesystem::path(SKYVUE_FUZZ_CORPUS) / reader; }

TEST(ReaderCorpus, EveryRadianceSeedLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus("hdr"))) {
    SCOPED_TRACE(entry.path().filename().string());
    FloatImage image;
    const int result = image.LoadHdr(entry.path().c_str());
    EXPECT_NE(result, 0);
    // Only the layout seeds are in another orientation.
    EXPECT_EQ(result == 2, entry.path().filename().string().rfind("layout-", 0) == 0);
    ++files;
  }
  EXPECT_GE(files, 10);
}

TEST(ReaderCorpus, EveryBmpSeedLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus("bmp"))) {
    SCOPED_TRACE(entry.path().filename().string());
    ByteImage image;
    EXPECT_EQ(image.LoadBmp(entry.path().c_str()), 1);
    ++files;
  }
  EXPECT_GE(files, 4);
}

}  // namespace
