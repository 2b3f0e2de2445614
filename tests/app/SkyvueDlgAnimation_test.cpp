// Preview and Render through the main window: frames played and written,
// their names, sizes and count, the camera left at the last frame, and the
// messages for an animation that cannot be played or exported.
#include <cstring>

#include "tests/app/handler_test_support.h"

namespace {

// Short animations are played and exported through the main window, and the tests check what
// remains on disk, in the camera members and on the screen. SetUp makes an output folder the
// current directory, because frames are written under bare names. A test adds keyframes and, for
// an export, a panorama, then clicks Preview or calls Render, which answers the size dialog.
// Exported frames run from m_startFrame up to, but not including, m_animFrames; a preview plays
// them all from zero.
class AnimationTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    m_outDir = m_logDir / "frames";
    std::filesystem::create_directories(m_outDir);
    m_cwd = std::make_unique<ScopedCurrentDirectory>(m_outDir);
  }
  void TearDown() override {
    // The directory scope ends before the base class is torn down, the reverse of the order in
    // SetUp.
    m_cwd.reset();
    HandlerTest::TearDown();
  }
  void AddKeyframe(float theta, float phi = 0.0f) {
    Keyframe k;
    k.theta = theta;
    k.phi = phi;
    k.up = Vec3(0.0f, 0.0f, 1.0f);
    k.fovX = 1.4959965f;
    k.fovY = 1.2159357f;
    Dlg().m_keyframes.Add(k);
  }
  // A 64 x 32 panorama: blue follows the column, green the row.
  void GivePanorama() { FillTestPanorama(Dlg().m_panoramaImage); }
  // Runs "Render..." with the given size typed (or the default 720 x 480).
  void Render(const char* width = nullptr, const char* height = nullptr) {
    Backend().QueueDialog([=](CDialog& d) {
      // Null leaves the default in the box, while an empty string is typed and clears it. The
      // "empty width" case depends on that difference.
      if (width) UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), width);
      if (height) UserTypeText(d.GetDlgItem(IDC_RENDER_HEIGHT), height);
      UserClickButton(d.GetDlgItem(IDOK));
    });
    Click(IDC_RENDER);
    // This holds for refused animations too: the size dialog has to open even when the export then
    // ends in a message, or the script would be left in the queue.
    EXPECT_EQ(Backend().PendingActions(), 0u);
  }
  std::vector<std::string> FilesWritten() {
    std::vector<std::string> names;
    // Folders are skipped, so a folder that blocks a frame's name does not count as a written
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(m_outDir))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order, so the names are sorted before tests compare
    // them with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Width and height from a BMP file's info header.
  static std::pair<int32_t, int32_t> BmpSize(const std::vector<unsigned char>& bytes) {
    int32_t w = 0, h = 0;
    // The height field ends at byte 22 + 4 = 26. A shorter file gives 0 x 0, which fails the
    // comparison instead of reading past the end.
    if (bytes.size() >= 26) {
      std::memcpy(&w, bytes.data() + 18, 4);
      std::memcpy(&h, bytes.data() + 22, 4);
    }
    return {w, h};
  }

  std::filesystem::path m_outDir;
  std::unique_ptr<ScopedCurrentDirectory> m_cwd;
};

TEST_F(AnimationTest, RenderWritesSevenTwentyByFourEightyFramesFromTheStartFrame) {
  AddKeyframe(0.0f);
  AddKeyframe(0.5f, -0.25f);
  GivePanorama();
  Dlg().m_animFrames = 13;
  // With 13 frames, numbered 0 to 12, starting at 10 leaves frames 10, 11 and 12.
  Dlg().m_startFrame = 10;
  CString caption;
  Dlg().GetWindowText(caption);
  {
    CClientDC dc(&Dlg());
    // A marker colour covers the window before the export, so a changed pixel proves drawing.
    // ClientPixel returns it as 0x010203, with red in the high byte, unlike a COLORREF.
    dc.FillSolidRect(RECT{0, 0, 672, 632}, RGB(1, 2, 3));
  }
  Render();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"out0010.bmp", "out0011.bmp", "out0012.bmp"}));
  for (const std::string& name : FilesWritten()) {
    SCOPED_TRACE(name);
    const std::vector<unsigned char> bytes = ReadWholeFileBytes((m_outDir / name).string());
    // 54 header bytes precede 480 rows of 720 * 3 = 2160 bytes. 2160 is a multiple of four, so the
    // rows need no padding, and the total is 1036854.
    EXPECT_EQ(bytes.size(), 54u + 720 * 3 * 480);
    EXPECT_EQ(BmpSize(bytes), (std::pair<int32_t, int32_t>{720, 480}));
  }
  // The last frame shows the last keyframe and stays in the view image.
  EXPECT_EQ(Dlg().m_theta, 0.5f);
  // The comparison is exact: the last frame has to land on the last keyframe itself, not on a
  // value interpolated close to it.
  EXPECT_EQ(Dlg().m_phi, -0.25f);
  EXPECT_EQ(Text(IDC_THETA), "28.65");
  EXPECT_EQ(Text(IDC_PHI), "-14.32");
  EXPECT_EQ(Dlg().m_viewImage.m_width, 720);
  EXPECT_EQ(Dlg().m_viewImage.m_height, 480);
  EXPECT_EQ(ReadWholeFileBytes((m_outDir / "out0012.bmp").string()).size(), 54u + 720 * 3 * 480);
  // It was shown in the view area; the caption is back as it was.
  EXPECT_NE(ClientPixel(16 + 320, 16 + 240), 0x010203u);
  // The view area starts at (16, 16), so this pixel just outside its corner must keep the marker
  // colour.
  EXPECT_EQ(ClientPixel(15, 15), 0x010203u);
  CString after;
  Dlg().GetWindowText(after);
  EXPECT_EQ(after.Str(), caption.Str());
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 2);
}

TEST_F(AnimationTest, RenderFromFrameZeroNumbersTheFilesFromZero) {
  AddKeyframe(0.0f);
  AddKeyframe(1.0f);
  GivePanorama();
  // Two frames are the fewest that can be played: frame 0 shows the first keyframe and frame 1 the
  // last.
  Dlg().m_animFrames = 2;
  Dlg().m_panoProjection = 1;  // cylindrical, any kind goes through the same loop
  Render("40", "30");
  EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"out0000.bmp", "out0001.bmp"}));
  EXPECT_EQ(BmpSize(ReadWholeFileBytes((m_outDir / "out0001.bmp").string())), (std::pair<int32_t, int32_t>{40, 30}));
  EXPECT_EQ(Dlg().m_theta, 1.0f);
}

TEST_F(AnimationTest, PreviewPlaysEveryFrameThroughTheFrameRenderer) {
  AddKeyframe(0.0f);
  AddKeyframe(0.3f);
  AddKeyframe(-0.2f);
  Dlg().m_animFrames = 7;
  Dlg().m_startFrame = 5;  // Preview ignores it
  // In sine-wave mode every drawn frame advances the phase by 0.01.
  Dlg().m_autoRadio.SetCheck(BST_UNCHECKED);
  // SetCheck changes one button and does not clear the others of its group, which is why the
  // automatic mode is switched off separately.
  Dlg().m_sineWaveRadio.SetCheck(BST_CHECKED);
  g_exposurePhase = 0.0f;
  Click(IDC_PREVIEW);
  float phase = 0.0f;
  // The sum is built by repeated float additions, as the renderer does it, because 7 * 0.01f may
  // round differently and the comparison is exact. Seven steps, not two, show that the start frame
  // of 5 was ignored.
  for (int i = 0; i < 7; ++i) phase += 0.01f;
  EXPECT_EQ(g_exposurePhase, phase);
  EXPECT_EQ(Dlg().m_theta, -0.2f);
  EXPECT_EQ(Text(IDC_THETA), "-11.46");
  EXPECT_TRUE(FilesWritten().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnimationTest, UnplayableAnimationsSayWhatIsMissingAndWriteNothing) {
  struct Case {
    const char* what;
    int keyframes;
    int frames;
    int start;
    const char* width;
    bool panorama;
    bool preview;  // else Render
    const char* message;
  };
  const char* kKeyframes = "An animation needs at least two keyframes.";
  const char* kFrames = "An animation needs more than one frame (see the animation settings).";
  const char* kStart = "The first frame to render cannot be negative (see the animation settings).";
  const char* kSize = "The output width and height must be between 1 and 16384 pixels.";
  const char* kPanorama = "Rendering an animation needs a panorama: load one first.";
  // Each row breaks a single requirement and meets the others, so its message does not depend on
  // the order in which the handler checks them.
  const Case cases[] = {
      {"no keyframes, preview", 0, 30, 0, nullptr, true, true, kKeyframes},
      {"one keyframe, preview", 1, 30, 0, nullptr, true, true, kKeyframes},
      {"one frame, preview", 2, 1, 0, nullptr, true, true, kFrames},
      {"one keyframe, render", 1, 30, 0, nullptr, true, false, kKeyframes},
      {"one frame, render", 2, 1, 0, nullptr, true, false, kFrames},
      {"no frames, render", 2, 0, 0, nullptr, true, false, kFrames},
      {"negative frames, render", 2, -4, 0, nullptr, true, false, kFrames},
      {"negative start", 2, 30, -1, nullptr, true, false, kStart},
      {"zero width", 2, 30, 0, "0", true, false, kSize},
      {"empty width", 2, 30, 0, "", true, false, kSize},
      {"huge width", 2, 30, 0, "99999", true, false, kSize},
      {"no panorama", 2, 30, 0, nullptr, false, false, kPanorama},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one window, so messages, keyframes, frame numbers and panorama are set afresh
    // for each of them.
    Backend().Reset();
    Dlg().m_keyframes.RemoveAll();
    for (int i = 0; i < c.keyframes; ++i) AddKeyframe(0.1f * static_cast<float>(i));
    Dlg().m_animFrames = c.frames;
    Dlg().m_startFrame = c.start;
    if (c.panorama) {
      GivePanorama();
    } else {
      Dlg().m_panoramaImage.Free();
    }
    // The keyframes here have theta 0 or 0.1, so no frame between them could leave the camera at
    // 2.
    Dlg().m_theta = 2.0f;
    g_exposurePhase = 0.0f;
    Dlg().m_sineWaveRadio.SetCheck(BST_CHECKED);
    if (c.preview) {
      Click(IDC_PREVIEW);
    } else {
      Render(c.width, nullptr);
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.message}));
    EXPECT_TRUE(FilesWritten().empty());
    EXPECT_EQ(Dlg().m_theta, 2.0f);  // the camera did not move
    EXPECT_EQ(g_exposurePhase, 0.0f);  // no frame drawn
  }
}

TEST_F(AnimationTest, StartFrameAtOrBeyondTheEndProducesNoFrame) {
  AddKeyframe(0.0f);
  AddKeyframe(1.0f);
  GivePanorama();
  Dlg().m_animFrames = 5;
  // Five frames are numbered 0 to 4, so starting at 5 leaves nothing to write. Unlike a negative
  // start, this ends without a message.
  Dlg().m_startFrame = 5;
  Render();
  EXPECT_TRUE(FilesWritten().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnimationTest, FramesThatCannotBeWrittenAreReportedOnceWithTheirCount) {
  AddKeyframe(0.0f);
  AddKeyframe(1.0f);
  GivePanorama();
  Dlg().m_animFrames = 4;
  // Folders in the way of frames 1 and 2.
  std::filesystem::create_directory(m_outDir / "out0001.bmp");
  // A folder of the same name keeps the frame's file from being opened for writing.
  std::filesystem::create_directory(m_outDir / "out0002.bmp");
  Render("16", "8");
  // The total of 4 counts the frames attempted, 0 to 3, and the name given is that of the earliest
  // failure. Frame 3 is still written after two failures in a row.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"2 of 4 frames could not be written (the first was out0001.bmp)."}));
  EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"out0000.bmp", "out0003.bmp"}));
  EXPECT_EQ(Dlg().m_theta, 1.0f);  // the export went on to the end
}

}  // namespace
