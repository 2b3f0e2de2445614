// The viewer's command line: the files and options it takes, and one line
// for each mistake.
#include "app/startup_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds what one call reports, so a test can check the action, the options and the error text side
// by side.
struct Parsed {
  StartupAction action;
  StartupOptions options;
  std::string error;
};

// Builds an argument vector the way main receives it, with the program name first. The argument
// list is taken by value because the parser is handed writable char pointers, and those pointers
// lead into the strings of this copy. The name has to be inserted before the pointers are
// collected, since inserting moves the strings. No null pointer closes the array, so the count
// passed is its only end mark.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "skyvue");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p{};
  p.action = ParseStartupOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(StartupOptions, FilesAndOptionsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string environment, diffuse;
    bool teapot;
    float reflectance;
    // The defaults let a row leave out the last two fields when its arguments don't touch them.
    bool quit = false;
    int faceSize = 0;
  };
  // The rows with no options fix the values that mean "not given": -1 for the reflectance and 0
  // for the face size. Reflectances 0 and 1 and face sizes 1 and 8192 are the ends of the accepted
  // ranges.
  const Case cases[] = {
      {{}, "", "", false, -1.0f},
      {{"env.hdr"}, "env.hdr", "", false, -1.0f},
      {{"env.hdr", "diffuse.hdr"}, "env.hdr", "diffuse.hdr", false, -1.0f},
      {{"--teapot", "env.hdr", "--reflectance", "0.8", "d.hdr"}, "env.hdr", "d.hdr", true, 0.8f},
      {{"--reflectance", "0"}, "", "", false, 0.0f},
      {{"--reflectance", "1"}, "", "", false, 1.0f},
      {{"--", "--teapot"}, "--teapot", "", false, -1.0f},  // after "--" every word is a file
      {{"-"}, "-", "", false, -1.0f},
      {{"--quit-after-frame", "env.hdr"}, "env.hdr", "", false, -1.0f, true},
      {{"--face-size", "512", "pano.exr"}, "pano.exr", "", false, -1.0f, false, 512},
      {{"pano.hdr", "--face-size", "1"}, "pano.hdr", "", false, -1.0f, false, 1},
      {{"--face-size", "8192"}, "", "", false, -1.0f, false, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.action, StartupAction::Run);
    EXPECT_EQ(p.options.environment, c.environment);
    EXPECT_EQ(p.options.diffuse, c.diffuse);
    EXPECT_EQ(p.options.teapot, c.teapot);
    // Compared exactly, so the text 0.8 has to come out as the same float as the literal 0.8f.
    EXPECT_EQ(p.options.reflectance, c.reflectance);
    EXPECT_EQ(p.options.quitAfterFrame, c.quit);
    EXPECT_EQ(p.options.faceSize, c.faceSize);
    EXPECT_EQ(p.error, "");
  }
}

TEST(StartupOptions, MistakesAreOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A missing, empty, out-of-range or half-numeric value gives the same line, so each option needs
  // just one expected text.
  const std::string reflectance = "--reflectance takes a number from 0 to 1";
  const std::string faceSize = "--face-size takes a whole number from 1 to 8192";
  const Case cases[] = {
      {{"--face-size"}, faceSize},
      {{"--face-size", "0"}, faceSize},
      {{"--face-size", "8193"}, faceSize},
      {{"--face-size", "64x"}, faceSize},
      {{"--face-size", ""}, faceSize},
      {{"--reflectance"}, reflectance},
      {{"--reflectance", "1.5"}, reflectance},
      {{"--reflectance", "-0.1"}, reflectance},
      {{"--reflectance", "0.5x"}, reflectance},
      {{"--reflectance", "nan"}, reflectance},
      {{"--reflectance", ""}, reflectance},
      {{"--mirror"}, "unknown option '--mirror' (try 'skyvue --help')"},
      {{"a.hdr", "b.hdr", "c.hdr"}, "too many files: give an environment map and at most one diffuse map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.action, StartupAction::Error);
    // The whole text is compared, so a line end added to the message would fail here.
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(StartupOptions, HelpAndVersionArePrintedAndEndTheProgram) {
  for (const char* arg : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(arg);
    testing::internal::CaptureStdout();
    // The unknown option after the help or version word must not turn the result into an error.
    const Parsed p = Parse({"env.hdr", arg, "--bad"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.action, StartupAction::PrintedAndExit);
    EXPECT_NE(out.find(std::string(arg) == "--version" ? "Skyvue HDR 1.3\n" : "usage: skyvue "), std::string::npos);
  }
}

// The desktop entry's --sample opens the bundled sample only when no file is named.
TEST(StartupOptions, SampleOnlyWithoutAFile) {
  const Parsed named = Parse({"--sample", "mine.hdr"});
  ASSERT_EQ(named.action, StartupAction::Run);
  EXPECT_EQ(named.options.environment, "mine.hdr");
  EXPECT_TRUE(named.options.diffuse.empty());
  const std::string sample = BundledSamplePath("sample.hdr");
  const Parsed none = Parse({"--sample"});
  // Whether the sample is installed depends on the machine the test runs on, so either result is
  // accepted as long as it agrees with BundledSamplePath.
  if (sample.empty()) {
    EXPECT_EQ(none.action, StartupAction::Error);
    EXPECT_NE(none.error.find("not installed"), std::string::npos) << none.error;
  } else {
    ASSERT_EQ(none.action, StartupAction::Run);
    EXPECT_EQ(none.options.environment, sample);
    EXPECT_EQ(none.options.diffuse, BundledSamplePath("sample-diffuse.hdr"));
  }
  EXPECT_EQ(BundledSamplePath("no-such-file.hdr"), "");
}

}  // namespace
