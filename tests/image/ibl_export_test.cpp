/*
 * Drives ExportImageBasedLighting on small synthetic crosses and judges it by its return value,
 * its exact error text and what it leaves on disk. Each test works in its own temporary directory
 * and removes it at the end. One test covers arguments that are refused up front, one a complete
 * export, and one an export that fails while files are being written. The last one lowers a limit
 * of the whole process, so the order of its steps matters.
 */
#include "image/ibl_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/image/ibl_containers.h"
#include "tests/image/ibl_reference.h"

namespace {

namespace fs = std::filesystem;

TEST(IblExport, RefusesWhatCannotBeWrittenBeforeWritingAnything) {
  FloatImage cross;
  std::vector<ibl_test::SourceTexel> texels;
  ibl_test::MakeCross(8, ibl_test::SmoothSky, cross, texels);
  const std::string dir = ibl_test::TempPath("export-refused");
  fs::create_directories(dir);
  struct Case {
    int size;
    int samples;
    IblTexelFormat format;
    const char* message;
  };
  // Each row spoils one field and keeps the others valid, so the message can only come from that
  // field. 8 is a power of two but too small, 48 is in range but no power of two, and 4096 is a
  // power of two but too large.
  const Case cases[] = {
      {8, 16, IblTexelFormat::Rgba16Float, "the size must be a power of two from 16 to 2048"},
      {48, 16, IblTexelFormat::Rgba16Float, "the size must be a power of two from 16 to 2048"},
      {4096, 16, IblTexelFormat::Rgba16Float, "the size must be a power of two from 16 to 2048"},
      {16, 0, IblTexelFormat::Rgba16Float, "the sample count must be from 1 to 65536"},
      {16, 16, IblTexelFormat::Rg16Float, "the cubes need an RGBA format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    IblExportOptions options;
    options.size = c.size;
    options.samples = c.samples;
    options.format = c.format;
    std::string error;
    EXPECT_FALSE(ExportImageBasedLighting(cross, dir, options, error));
    EXPECT_EQ(error, c.message);
  }
  FloatImage empty;
  std::string error;
  EXPECT_FALSE(ExportImageBasedLighting(empty, dir, IblExportOptions{}, error));
  EXPECT_EQ(error, "no environment map");
  // Checked once after all the refusals: a file left by any of them would show here.
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(IblExport, WritesTheFilesInOrderWithRisingProgress) {
  FloatImage cross;
  std::vector<ibl_test::SourceTexel> texels;
  ibl_test::MakeCross(16, ibl_test::SmoothSky, cross, texels);
  const std::string dir = ibl_test::TempPath("export-files");
  fs::create_directories(dir);
  IblExportOptions options;
  options.size = 16;
  options.samples = 8;
  std::vector<int> progress;
  std::string error;
  ASSERT_TRUE(ExportImageBasedLighting(cross, dir, options, error, [&](int p) { progress.push_back(p); })) << error;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  // Equal neighbours pass, so a percentage may be reported twice but must not fall.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  for (const char* name : kIblFileNames) EXPECT_TRUE(fs::is_regular_file(dir + "/" + name)) << name;
  // sh.txt: the basis line, then nine lines of three numbers that match
  // IblHarmonicsText's own formatting.
  const std::string sh = ReadWholeFile(dir + "/sh.txt");
  const std::size_t firstLine = sh.find('\n');
  ASSERT_NE(firstLine, std::string::npos);
  // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
  EXPECT_EQ(sh.rfind("# irradiance / pi = sum of c * Y in the engine frame (+Y up", 0), 0u);
  HarmonicCoefficients parsed;
  std::istringstream in(sh.substr(firstLine + 1));
  for (auto& row : parsed.rgb) in >> row[0] >> row[1] >> row[2];
  // A missing or malformed number sets the fail bit and it stays set, so one check covers every
  // row.
  EXPECT_TRUE(in);
  EXPECT_EQ(IblHarmonicsText(parsed), sh.substr(firstLine + 1));
  fs::remove_all(dir);
}

// The six files are put in place together: when one of them cannot be
// written (here the last ones, a folder stands where they go, or the disk
// fills under the file-size limit) none of the previous files changes and no
// temporary is left.
TEST(IblExport, AFailureOnAnyFileKeepsEveryPreviousFile) {
  FloatImage cross;
  std::vector<ibl_test::SourceTexel> texels;
  ibl_test::MakeCross(16, ibl_test::SmoothSky, cross, texels);
  IblExportOptions options;
  options.size = 16;
  options.samples = 4;
  for (int blocked : {4, 5, -1}) {
    SCOPED_TRACE(blocked >= 0 ? kIblFileNames[blocked] : "file-size limit");
    const std::string dir = ibl_test::TempPath("export-kept-" + std::to_string(blocked + 1));
    // The name repeats within a process, so leftovers of an interrupted run are cleared to keep
    // the entry count below exact.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 6; ++i) {
      if (i == blocked) {
        // The inner folder keeps the blocking one from being empty, so a plain remove cannot clear
        // it out of the way.
        fs::create_directories(dir + "/" + kIblFileNames[i] + "/inside");
      } else {
        ASSERT_TRUE(WriteWholeFile(dir + "/" + kIblFileNames[i], std::string("previous ") + kIblFileNames[i]));
      }
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (blocked < 0) {
      // Only the soft limit drops; keeping the hard one lets the process raise it again. A write
      // past the limit returns EFBIG only if SIGXFSZ does not have its default action, which ends
      // the process.
      const rlimit limit{2048, saved.rlim_max};  // below the specular cube's 12 KiB
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    std::string error;
    // The result is stored rather than checked here, so that the limit is lifted before any check
    // runs.
    const bool exported = ExportImageBasedLighting(cross, dir, options, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(exported);
    // Under the size limit the first file is the one that fails. The error must give the final
    // path, not a temporary's.
    const std::string named = dir + "/" + kIblFileNames[blocked >= 0 ? blocked : 0];
    EXPECT_EQ(error, "cannot write " + named + ": " + std::strerror(blocked >= 0 ? EISDIR : EFBIG));
    for (int i = 0; i < 6; ++i) {
      if (i == blocked) continue;
      EXPECT_EQ(ReadWholeFile(dir + "/" + kIblFileNames[i]), std::string("previous ") + kIblFileNames[i])
          << kIblFileNames[i];
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      ++entries;
      EXPECT_NE(entry.path().filename().string().rfind(".skyvue-", 0), 0u) << entry.path();
    }
    // The iterator does not descend, so the blocking folder counts as one entry: five files and a
    // folder, or six files.
    EXPECT_EQ(entries, 6u);
    fs::remove_all(dir);
  }
}

}  // namespace
