// Save and Load of the animation file through the main window: the file
// dialogs, the file-name box, the two error messages and the track a second
// window reads back.
#include <algorithm>
#include <cstring>

#include "tests/app/handler_test_support.h"

namespace {

// The tests click Save and Load with the answer of the file dialog queued first, then check the
// file's bytes, the members and the texts. A file holds the number of keyframes, the frame count
// and then the keyframes as raw memory. It is written with newline translation, so each 0x0A byte
// takes two bytes on disk and sizes have to allow for that. The helpers take the window as an
// argument, which lets a second window load what the first one saved.
class AnimationFileTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Dlg().m_useDirect3D = FALSE;
  }
  void Save(CSkyvueDlg& dlg, const std::string& path) {
    // The answer has to be in the queue before the click, because the handler opens the file
    // dialog during the click.
    Backend().QueueFileDialog(path);
    UserClickButton(dlg.GetDlgItem(IDC_SAVE_ANIMATION));
  }
  void Load(CSkyvueDlg& dlg, const std::string& path) {
    Backend().QueueFileDialog(path);
    UserClickButton(dlg.GetDlgItem(IDC_LOAD_ANIMATION));
  }
  static std::string TextOf(CSkyvueDlg& dlg, int id) {
    CString text;
    dlg.GetDlgItem(id)->GetWindowText(text);
    return text.Str();
  }
};

TEST_F(AnimationFileTest, SavedTrackLoadsBitForBitInAnotherWindow) {
  // Values whose bytes include 0x0A and 0x0D, which the file stores translated.
  const float values[][7] = {{0.1f, -0.2f, 0.0f, 0.0f, 1.0f, 1.4959965f, 1.2159357f},
                             {1.0e-37f, 3.0f, 0.5f, -0.25f, 0.75f, 0.01f, 2.5f},
                             {-7.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f}};
  for (const auto& v : values) {
    Keyframe k;
    // This relies on Keyframe being seven floats without padding, 28 bytes. The first value lands
    // in theta and the last in fovY, as the checks on the second window show.
    std::memcpy(&k, v, sizeof k);
    Dlg().m_keyframes.Add(k);
  }
  Keyframe withNewline;
  // On disk 0A 0D 0A 3F becomes 0D 0A 0D 0D 0A 3F. Loading has to undo just the inserted bytes and
  // keep the 0D that belongs to the value.
  const unsigned char bits[4] = {0x0A, 0x0D, 0x0A, 0x3F};
  std::memcpy(&withNewline.theta, bits, 4);
  Dlg().m_keyframes.Add(withNewline);
  Dlg().m_animFrames = 10;  // 0x0A in the frame count too
  const std::string path = PathIn("track.ani");
  // This text should come back as the initial name of the save dialog. The second window's box is
  // empty, so its load dialog starts with no name.
  Dlg().m_aniFileEdit.SetWindowText("previous.ani");
  Save(Dlg(), path);
  ASSERT_EQ(Backend().FileDialogs().size(), 1u);
  const FileDialogRequest& save = Backend().FileDialogs()[0];
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.defaultExtension, "ANI");
  EXPECT_EQ(save.initialName, "previous.ani");
  EXPECT_EQ(save.flags, 0x80002u);
  EXPECT_EQ(save.filter, "Skyvue Animation files (*.ani)|*.ani|All Files (*.*)|*.*||");
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), path);
  EXPECT_TRUE(Messages().empty());
  // 8 + 4 × 28 content bytes, one more per 0x0A (the frame count has one,
  // the last theta two, other floats may add more).
  size_t newlines = 1;
  for (int i = 0; i < 4; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(&Dlg().m_keyframes.ElementAt(i));
    newlines += static_cast<size_t>(std::count(b, b + sizeof(Keyframe), 0x0A));
  }
  // One from the frame count and two from the last theta are the least possible, so the size check
  // below does cover translated bytes. With exactly three the file has 8 + 112 + 3 = 123 bytes.
  EXPECT_GE(newlines, 3u);
  EXPECT_EQ(ReadWholeFileBytes(path).size(), 8u + 4 * 28 + newlines);

  CSkyvueDlg other;
  ASSERT_TRUE(other.Create(IDD_SKYVUE_DIALOG));
  other.m_useDirect3D = FALSE;
  Load(other, path);
  ASSERT_EQ(Backend().FileDialogs().size(), 2u);
  const FileDialogRequest& load = Backend().FileDialogs()[1];
  EXPECT_TRUE(load.open);
  EXPECT_EQ(load.defaultExtension, "ANI");
  EXPECT_EQ(load.initialName, "");
  EXPECT_EQ(load.flags, 0x81000u);
  EXPECT_EQ(other.m_animFrames, 10);
  ASSERT_EQ(other.m_keyframes.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Comparing bytes is stricter than comparing floats, since == would take -0.0 and 0.0 as
    // equal.
    EXPECT_EQ(std::memcmp(&other.m_keyframes.ElementAt(i), &Dlg().m_keyframes.ElementAt(i), sizeof(Keyframe)), 0);
  }
  EXPECT_EQ(TextOf(other, IDC_ANIMATION_FILE), path);
  EXPECT_EQ(TextOf(other, IDC_KEYFRAME_COUNT), "/ 4");
  // The box counts keyframes from 1, while m_currentKeyframe counts from 0.
  EXPECT_EQ(TextOf(other, IDC_KEYFRAME), "1");
  EXPECT_EQ(other.m_currentKeyframe, 0);
  EXPECT_EQ(other.m_theta, 0.1f);  // the first keyframe was applied
  EXPECT_EQ(other.m_fovY, 1.2159357f);
  // 0.1 radians is 5.7296 degrees, shown with two decimals.
  EXPECT_EQ(TextOf(other, IDC_THETA), "5.73");
  other.DestroyWindow();
}

TEST_F(AnimationFileTest, EmptyTrackIsEightBytes) {
  const std::string path = PathIn("empty.ani");
  Save(Dlg(), path);
  // Two little-endian integers: no keyframes, then 0x1E = 30, the frame count of a fresh window.
  EXPECT_EQ(ReadWholeFileBytes(path), (std::vector<unsigned char>{0, 0, 0, 0, 0x1E, 0, 0, 0}));
}

TEST_F(AnimationFileTest, UnwritablePathSaysErrorSavingAnimation) {
  Dlg().m_keyframes.Add(Keyframe{});
  Dlg().m_aniFileEdit.SetWindowText("kept.ani");
  // The parent folder does not exist, so the file cannot be created, and saving must not create
  // the folder either.
  Save(Dlg(), (m_logDir / "no such folder" / "track.ani").string());
  ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
  EXPECT_EQ(Backend().MessageBoxes()[0].text, "Error Saving Animation");
  // The low four bits of the type hold the choice of buttons; the mask drops the icon and other
  // flags.
  EXPECT_EQ(Backend().MessageBoxes()[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), "kept.ani");
  EXPECT_FALSE(std::filesystem::exists(m_logDir / "no such folder"));
}

// The open dialog only offers existing names; a folder chosen by name is
// one that exists but cannot be read as a file.
TEST_F(AnimationFileTest, UnreadableChoiceSaysErrorLoadingAnimationAndEmptiesTheBox) {
  Dlg().m_keyframes.Add(Keyframe{});
  Dlg().m_aniFileEdit.SetWindowText("before.ani");
  std::filesystem::create_directory(m_logDir / "folder.ani");
  Load(Dlg(), PathIn("folder.ani"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error Loading Animation"}));
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), "");
  // A file that cannot be opened leaves the track and the frame count as they were; only the name
  // box is emptied.
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 1);
  EXPECT_EQ(Dlg().m_animFrames, 30);
}

TEST_F(AnimationFileTest, EmptyFileLoadsNoKeyframesAndKeepsTheFrameCount) {
  Dlg().m_keyframes.Add(Keyframe{});
  Dlg().m_keyframes.Add(Keyframe{});
  Dlg().m_animFrames = 12;
  const std::string path = PathIn("zero.ani");
  ASSERT_TRUE(WriteWholeFile(path, ""));
  Load(Dlg(), path);
  EXPECT_TRUE(Messages().empty());
  // An empty file does open, so the old track is replaced by nothing without a message. The frame
  // count keeps its 12 because the file holds none to read.
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 0);
  EXPECT_EQ(Dlg().m_animFrames, 12);
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 0");
  EXPECT_EQ(Text(IDC_KEYFRAME), "1");
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), path);
}

TEST_F(AnimationFileTest, CancelledDialogsChangeNothing) {
  Dlg().m_keyframes.Add(Keyframe{});
  Dlg().m_aniFileEdit.SetWindowText("same.ani");
  Backend().QueueFileDialogCancel();
  Click(IDC_SAVE_ANIMATION);
  Backend().QueueFileDialogCancel();
  Click(IDC_LOAD_ANIMATION);
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), "same.ani");
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

}  // namespace
