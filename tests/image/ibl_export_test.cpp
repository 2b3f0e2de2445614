/*
 * Exercises ExportImageBasedLighting through its return value, its error text and the folder it
 * leaves behind. Both tests draw a synthetic sky into a cross and export it to a folder of their
 * own, created beforehand and removed at the end. One makes requests that must be refused and
 * expects the folder to stay empty; the other runs a small export and checks the progress values,
 * the presence of the files and the text of sh.txt.
 */
#include "image/ibl_export.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  // Each row breaks one rule and keeps the other values valid, so the message shows which check
  // fired. Sizes 8 and 4096 lie outside the range; 48 lies inside it but is 32 + 16, not a power
  // of two.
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
  // One look after all six refusals is enough, because a file left by an earlier one would still
  // be here.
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
  // Progress may repeat a value but must not fall.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  for (const char* name : kIblFileNames) EXPECT_TRUE(fs::is_regular_file(dir + "/" + name)) << name;
  // sh.txt: the basis line, then nine lines of three numbers that match
  // IblHarmonicsText's own formatting.
  const std::string sh = ReadWholeFile(dir + "/sh.txt");
  const std::size_t firstLine = sh.find('\n');
  ASSERT_NE(firstLine, std::string::npos);
  EXPECT_EQ(sh.rfind("# irradiance / pi = sum of c * Y in the engine frame (+Y up", 0), 0u);
  HarmonicCoefficients parsed;
  std::istringstream in(sh.substr(firstLine + 1));
  for (auto& row : parsed.rgb) in >> row[0] >> row[1] >> row[2];
  EXPECT_TRUE(in);
  // Formatting the parsed numbers again also catches extra text after the 27th number, which the
  // reads above would not notice.
  EXPECT_EQ(IblHarmonicsText(parsed), sh.substr(firstLine + 1));
  fs::remove_all(dir);
}

}  // namespace
