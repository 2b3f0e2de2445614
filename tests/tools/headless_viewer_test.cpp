/*
 * Checks how the viewer runs without a user: where its log goes, how message boxes and unanswered
 * dialogs become failed steps, and how export progress reaches stderr. Four tests act on the one
 * window from SharedViewer(), so state a test leaves in it is seen by those that run later. They
 * click a control or set a text, then compare StepSucceeded() and the captured stderr. The others
 * run the command-line tool as a whole or call the input checks directly.
 */
#include "tools/headless_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/globals.h"
#include "app/resource.h"
#include "tests/tools/shared_viewer.h"
#include "tests/tools/viewer_files.h"

namespace {

TEST(HeadlessViewer, KeepsTheLogInATemporaryDirectory) {
  HeadlessViewer& viewer = SharedViewer();
  const std::string logDir = viewer.LogDirectory();
  // Stops here on an empty name, because the next check would then look for debug.txt in the
  // current directory.
  ASSERT_FALSE(logDir.empty());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(logDir) / "debug.txt"));
  EXPECT_STREQ(g_debugLogDirectory, logDir.c_str());
  EXPECT_TRUE(viewer.Dlg().GetSafeHwnd() != nullptr);
}

// A command's log directory is made under TMPDIR and gone when it ends.
TEST(HeadlessViewer, ACommandLeavesNoLogDirectoryBehind) {
  TestDirectory dir("viewer-tmp");
  ASSERT_TRUE(WriteAnimation(dir / "a.ani", {}, 30));
  const char* old = std::getenv("TMPDIR");
  // The value is copied before setenv, which may invalidate the pointer from getenv; after that,
  // old is only tested for null.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  CliRun run = RunCli("keyframes " + dir / "a.ani");
  // TMPDIR is put back before the first ASSERT, which would return from the test and leave the
  // variable naming a directory that is removed with dir.
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"a.ani"});
}

TEST(HeadlessViewer, ReportsEachMessageBoxOnceAsALine) {
  HeadlessViewer& viewer = SharedViewer();
  // Shows that no message from an earlier test is still waiting in the shared window.
  EXPECT_TRUE(viewer.StepSucceeded("nothing yet"));
  viewer.Click(IDC_PREVIEW);  // no keyframes
  ::testing::internal::CaptureStderr();
  // Capturing began after the click, so the expected line is printed by StepSucceeded itself, with
  // the step name put before the text of the box.
  const bool ok = viewer.StepSucceeded("Preview");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "skyvue-cli: Preview: An animation needs at least two keyframes.\n");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(viewer.StepSucceeded("again"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(HeadlessViewer, ADialogTheScriptDidNotAnswerFailsTheStep) {
  HeadlessViewer& viewer = SharedViewer();
  viewer.Click(IDC_LOAD_CUBEMAP);  // an open-file dialog with nothing queued
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(viewer.StepSucceeded("Load Cubemap"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 matches only at the start, so the rest of the message is left open.
  EXPECT_EQ(err.rfind("skyvue-cli: Load Cubemap: an open-file dialog opened", 0), 0u) << err;
}

TEST(HeadlessViewer, ExportProgressIsEchoedFromTheCaptionWhenAsked) {
  HeadlessViewer& viewer = SharedViewer();
  ::testing::internal::CaptureStderr();
  viewer.Dlg().SetWindowText("Skyvue - rendering frame 1 of 3");
  viewer.Backend().SetProgress(true);
  viewer.Dlg().SetWindowText("Skyvue - rendering frame 2 of 3");
  viewer.Dlg().m_thetaEdit.SetWindowText("x - rendering frame 9 of 9");  // a control, not the caption
  viewer.Backend().SetProgress(false);
  viewer.Dlg().SetWindowText("Skyvue - rendering frame 3 of 3");
  // Frame 1 came before progress was switched on, frame 3 after it was switched off, and frame 9
  // went to a control, which leaves only frame 2.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "frame 2 of 3\n");
}

TEST(HeadlessViewer, OnlyTheCutCountOfAnAnimationIsAWarning) {
  EXPECT_TRUE(IsViewerWarning("The animation file announces 9 keyframes, more than it holds; 3 were loaded."));
  for (const char* error : {"Cannot Load File", "Error Loading Animation", "Not Working!",
                            "An animation needs at least two keyframes.", ""}) {
    SCOPED_TRACE(error);
    EXPECT_FALSE(IsViewerWarning(error));
  }
}

TEST(HeadlessViewer, ChecksInputFilesAndDirectories) {
  std::string error;
  EXPECT_FALSE(CheckReadable("/nonexistent/skyvue/x", error));
  EXPECT_EQ(error, "cannot read /nonexistent/skyvue/x: No such file or directory");
  EXPECT_FALSE(CheckReadable("/", error));
  EXPECT_EQ(error, "cannot read /: it is a directory");
  EXPECT_TRUE(CheckDirectory("/", error));
  // A missing output folder is made, parents and all; a file is not a folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("skyvue-check-dir-" + std::to_string(::getpid()));
  EXPECT_TRUE(CheckDirectory((dir / "a" / "b").string(), error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
  ASSERT_TRUE(WriteWholeFile((dir / "file").string(), "x"));
  EXPECT_FALSE(CheckDirectory((dir / "file").string(), error));
  EXPECT_EQ(error, "not a directory: " + (dir / "file").string());
  EXPECT_FALSE(CheckDirectory((dir / "file" / "under").string(), error));
  // The path runs through a regular file, so creating it fails; the reason after the colon comes
  // from the system and is not compared.
  EXPECT_EQ(error.rfind("cannot create directory " + (dir / "file" / "under").string() + ": ", 0), 0u) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
