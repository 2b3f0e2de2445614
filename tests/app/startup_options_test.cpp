#include "app/startup_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

StartupAction Parse(std::vector<std::string> args, StartupOptions& options, std::string& error) {
  args.insert(args.begin(), "skyvue");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseStartupOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(StartupOptions, FilesAndOptions) {
  StartupOptions o;
  std::string error;
  ASSERT_EQ(Parse({"--teapot", "env.hdr", "--reflectance", "0.5", "diffuse.hdr"}, o, error),
            StartupAction::Run);
  EXPECT_EQ(o.environment, "env.hdr");
  EXPECT_EQ(o.diffuse, "diffuse.hdr");
  EXPECT_TRUE(o.teapot);
  EXPECT_EQ(o.reflectance, 0.5f);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case bad[] = {{{"--reflectance", "2"}, "--reflectance"},
                      {{"a", "b", "c"}, "too many files"},
                      {{"--x"}, "unknown option"}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.error);
    StartupOptions none;
    EXPECT_EQ(Parse(c.args, none, error), StartupAction::Error);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The desktop entry's --sample opens the bundled sample only when no file is named.
TEST(StartupOptions, SampleOnlyWithoutAFile) {
  StartupOptions named;
  std::string error;
  ASSERT_EQ(Parse({"--sample", "mine.hdr"}, named, error), StartupAction::Run);
  EXPECT_EQ(named.environment, "mine.hdr");
  EXPECT_TRUE(named.diffuse.empty());
  StartupOptions none;
  const std::string sample = BundledSamplePath("sample.hdr");
  if (sample.empty()) {
    EXPECT_EQ(Parse({"--sample"}, none, error), StartupAction::Error);
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;
  } else {
    ASSERT_EQ(Parse({"--sample"}, none, error), StartupAction::Run);
    EXPECT_EQ(none.environment, sample);
    EXPECT_EQ(none.diffuse, BundledSamplePath("sample-diffuse.hdr"));
  }
  EXPECT_EQ(BundledSamplePath("no-such-file.hdr"), "");
}

}  // namespace
