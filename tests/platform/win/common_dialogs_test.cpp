/*
 * Exercises the file, colour and message boxes against a scripted headless backend. A test queues
 * the answers first, then runs DoModal or AfxMessageBox, which takes the next answer in queue
 * order. The backend also records what was asked, so the tests can check the request as well as
 * the result. A dialog that does not fit the script is cancelled and leaves a text in
 * ScriptErrors.
 */
#include "platform/win/common_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/platform/win/test_dialog.h"

namespace {

using CommonDialogsTest = TestResourcesTest;

// Single bars separate descriptions from patterns in turn, and the double bar ends the list. Text
// without a complete pair gives no entry.
TEST(FileFilter, SplitsDescriptionsAndPatterns) {
  std::vector<FilterEntry> f = ParseFileFilter("HDR files (*.hdr)|*.hdr|All Files (*.*)|*.*||");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "HDR files (*.hdr)");
  EXPECT_EQ(f[0].patterns, std::vector<std::string>{"*.hdr"});
  EXPECT_EQ(f[1].patterns, std::vector<std::string>{"*.*"});
  // A semicolon splits one pattern field into several patterns, so this is still one entry.
  std::vector<FilterEntry> multi = ParseFileFilter("Pictures|*.bmp;*.hdr||");
  ASSERT_EQ(multi.size(), 1u);
  EXPECT_EQ(multi[0].patterns, (std::vector<std::string>{"*.bmp", "*.hdr"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_TRUE(ParseFileFilter("no bars").empty());
  EXPECT_EQ(ParseFileFilter("A|*.a|B").size(), 1u);  // a description without patterns is dropped
}

// The extension is looked for in the file name alone: "/tmp/dir.d/name" has a dot in its directory
// and still gains ".dds". An extension other than the default is kept, as with "name.txt".
TEST_F(CommonDialogsTest, SaveDialogAddsTheDefaultExtensionOnlyWhenMissing) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {{"/tmp/out/cubemap1", "/tmp/out/cubemap1.dds"},
                        {"/tmp/out/cubemap1.dds", "/tmp/out/cubemap1.dds"},
                        {"/tmp/dir.d/name", "/tmp/dir.d/name.dds"},
                        {"/tmp/name.txt", "/tmp/name.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Backend().QueueFileDialog(c.typed);
    CFileDialog dlg(FALSE, "dds", "cubemap1.dds", OFN_EXPLORER | OFN_OVERWRITEPROMPT,
                    "DDS files (*.dds)|*.dds|All Files (*.*)|*.*||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetPathName(), c.expected);
  }
  // The last request stands for the others, since the loop passes the same constructor arguments
  // each time.
  const FileDialogRequest& r = Backend().FileDialogs().back();
  EXPECT_FALSE(r.open);
  EXPECT_EQ(r.defaultExtension, "dds");
  EXPECT_EQ(r.initialName, "cubemap1.dds");
  // 0x80000 for OFN_EXPLORER plus 0x2 for OFN_OVERWRITEPROMPT.
  EXPECT_EQ(r.flags, 0x80002u);
  EXPECT_EQ(r.filter, "DDS files (*.dds)|*.dds|All Files (*.*)|*.*||");
}

TEST_F(CommonDialogsTest, OpenDialogMustFindAnExistingFileWhenAsked) {
  std::filesystem::path existing = std::filesystem::temp_directory_path() / "skyvue_win_open_test.hdr";
  // An empty file is enough, because the dialog only has to find that it exists.
  std::FILE* f = std::fopen(existing.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  Backend().QueueFileDialog(existing.string());
  // Both answers are queued up front and used in order: the first dialog gets the existing file,
  // the second the missing one. OFN_FILEMUSTEXIST turns the missing path into a cancel with one
  // script error.
  Backend().QueueFileDialog("/nonexistent/skyvue/missing.hdr");
  CFileDialog first(TRUE, "hdr", nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST, "HDR files (*.hdr)|*.hdr||");
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_STREQ(first.GetFileName(), "skyvue_win_open_test.hdr");
  EXPECT_STREQ(first.GetFileExt(), "hdr");
  CFileDialog second(TRUE, "hdr", nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST, "HDR files (*.hdr)|*.hdr||");
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(Backend().ScriptErrors().size(), 1u);
  std::filesystem::remove(existing);
}

TEST_F(CommonDialogsTest, CancelledFileDialogReturnsCancel) {
  Backend().QueueFileDialogCancel();
  CFileDialog dlg(TRUE, "bmp", "", OFN_EXPLORER | OFN_FILEMUSTEXIST, "BMP files (*.bmp)|*.bmp||");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_STREQ(dlg.GetPathName(), "");
  // A cancel that the script asked for is an ordinary result, unlike a cancel caused by a wrong
  // script.
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(CommonDialogsTest, ColourDialogGivesTheScriptedColourAsBgr) {
  Backend().QueueColor(RGB(0x12, 0x34, 0x56));
  CColorDialog dlg(0, 0, nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // A COLORREF keeps red in the low byte, so RGB(0x12, 0x34, 0x56) reads as 0x563412.
  EXPECT_EQ(dlg.GetColor(), 0x00563412u);
  Backend().QueueColorCancel();
  CColorDialog cancelled(RGB(1, 2, 3));
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // After a cancel the dialog still reports the colour it was opened with.
  EXPECT_EQ(cancelled.GetColor(), RGB(1, 2, 3));
  ASSERT_EQ(Backend().ColorDialogs().size(), 2u);
  EXPECT_EQ(Backend().ColorDialogs()[1].initial, RGB(1, 2, 3));
}

TEST_F(CommonDialogsTest, AMismatchedScriptCancelsAndKeepsItsAction) {
  Backend().QueueFileDialog("/tmp/x.dds");
  CColorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The file action was not consumed, so it would still answer a later file dialog.
  EXPECT_EQ(Backend().PendingActions(), 1u);
  ASSERT_EQ(Backend().ScriptErrors().size(), 1u);
  EXPECT_EQ(Backend().ScriptErrors()[0], "a colour dialog opened, but the script had a file dialog next");
}

TEST_F(CommonDialogsTest, MessageBoxesAreRecordedAndAnsweredByScriptOrFirstButton) {
  Backend().QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO), IDNO);
  // The queue is empty by now, so the first button answers: Yes for MB_YESNO, and OK for the
  // default type below.
  EXPECT_EQ(AfxMessageBox("Again?", MB_YESNO), IDYES);
  EXPECT_EQ(AfxMessageBox("Done"), IDOK);
  ASSERT_EQ(Backend().MessageBoxes().size(), 3u);
  EXPECT_EQ(Backend().MessageBoxes()[0].text, "Overwrite?");
  EXPECT_EQ(Backend().MessageBoxes()[0].answer, IDNO);
  EXPECT_EQ(Backend().MessageBoxes()[2].type, MB_OK);
}

TEST_F(CommonDialogsTest, AsyncKeyStateHasTheHighBitWhileHeld) {
  // Only the high bit tells whether the key is down, hence the mask.
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  Backend().SetKeyDown(VK_SHIFT, true);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0x8000);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
}

}  // namespace
