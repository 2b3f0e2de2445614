// Export Cubemap through the main window: three save dialogs, one DDS file
// per layer texture of the loaded environment, and the message when none is
// loaded.
#include <cstring>

#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"

namespace {

// A power of two, so the levels halve evenly down to one texel: 16, 8, 4, 2, 1.
constexpr int kFace = 16;

class ExportTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Dlg().m_useDirect3D = FALSE;
  }
  // Returns void because the ASSERT macros can only be used in such a function.
  void LoadEnvironment() {
    const std::string cross = PathIn("cross.hdr");
    ASSERT_EQ(WriteCross(cross, kFace,
                         [](int row, int column) {
                           // Red rises with the column, from 0.01 to 0.48, and green with the row,
                           // from 0.02 to 1.28. A flat map would look the same in each layer, and
                           // a mixed-up layer would go unnoticed.
                           return std::array<float, 3>{0.01f * static_cast<float>(column + 1),
                                                       0.02f * static_cast<float>(row + 1), 0.3f};
                         }),
              1);
    Backend().QueueFileDialog(cross);
    Click(IDC_LOAD_CUBEMAP);
    // The last of the three layers that the export writes must exist before a test goes on.
    ASSERT_NE(g_specularLayers[2], nullptr);
    // Drops the load's dialog from the record, so that index 0 in FileDialogs() is the export's
    // first.
    Backend().Reset();
  }
  // Reads the four header bytes at offset as a DWORD, copying them since the buffer promises no
  // alignment. A file too short for the field gives 0 instead of a read past its end.
  static DWORD Field(const std::vector<unsigned char>& bytes, size_t offset) {
    DWORD v = 0;
    if (bytes.size() >= offset + 4) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  // First texel (blue, green, red) of the +X top level of a layer texture.
  static std::array<BYTE, 3> FirstTexel(IDirectDrawSurface7* root) {
    std::array<BYTE, 3> first{};
    // ForEachTexel has no early exit here, so the flag keeps the first texel while the rest are
    // visited and ignored.
    bool seen = false;
    ForEachTexel(root, [&](int, int, const BYTE* b) {
      if (!seen) first = {b[0], b[1], b[2]};
      seen = true;
    });
    return first;
  }
};

TEST_F(ExportTest, ThreeDialogsWriteTheFineMiddleAndCoarseLayers) {
  LoadEnvironment();
  const std::string paths[3] = {PathIn("a.dds"), PathIn("b.dds"), PathIn("c.dds")};
  // The dialogs take their answers in the order queued, which is what ties paths[i] to
  // g_specularLayers[i] below.
  for (const std::string& p : paths) Backend().QueueFileDialog(p);
  Click(IDC_EXPORT_CUBEMAP);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Backend().FileDialogs().size(), 3u);
  const char* names[3] = {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"};
  // 16 x 16 faces with 5 levels: 256 + 64 + 16 + 4 + 1 texels of 3 bytes.
  const size_t expectedSize = 128 + 6 * 3 * 341;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FileDialogRequest& r = Backend().FileDialogs()[i];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExtension, "dds");
    EXPECT_EQ(r.initialName, names[i]);
    EXPECT_EQ(r.flags, 0x80002u);
    EXPECT_EQ(r.filter, "DDS files (*.dds)|*.dds|All Files (*.*)|*.*||");
    const std::vector<unsigned char> bytes = ReadWholeFileBytes(paths[i]);
    // Has to stop the test on a mismatch, because the indexing from bytes[128] on is unchecked.
    ASSERT_EQ(bytes.size(), expectedSize);
    EXPECT_EQ(std::memcmp(bytes.data(), "DDS ", 4), 0);
    EXPECT_EQ(Field(bytes, 12), static_cast<DWORD>(kFace));  // height
    EXPECT_EQ(Field(bytes, 16), static_cast<DWORD>(kFace));  // width
    EXPECT_EQ(Field(bytes, 28), 9u);                         // announced levels
    // The texel data starts with the matching layer's first texel.
    const std::array<BYTE, 3> texel = FirstTexel(g_specularLayers[i]);
    EXPECT_EQ(bytes[128], texel[0]);
    EXPECT_EQ(bytes[129], texel[1]);
    EXPECT_EQ(bytes[130], texel[2]);
  }
  // The layers differ, so a file written from the wrong layer shows.
  EXPECT_NE(ReadWholeFileBytes(paths[0]), ReadWholeFileBytes(paths[2]));
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

// A cancelled dialog skips its own layer only: the command still asks for the other two. This test
// goes through the menu command, where the others click the button.
TEST_F(ExportTest, CancellingTheFirstDialogWritesOnlyTheOtherTwo) {
  LoadEnvironment();
  Backend().QueueFileDialogCancel();
  Backend().QueueFileDialog(PathIn("cubemap2.dds"));
  Backend().QueueFileDialog(PathIn("cubemap3.dds"));
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_EXPORT_DDS));
  EXPECT_EQ(Backend().FileDialogs().size(), 3u);
  // The name the first dialog would have offered, so a file saved under it despite the cancel
  // would be found.
  EXPECT_FALSE(std::filesystem::exists(m_logDir / "cubemap1.dds"));
  EXPECT_EQ(ReadWholeFileBytes(PathIn("cubemap2.dds")).size(), 128u + 6 * 3 * 341);
  EXPECT_EQ(ReadWholeFileBytes(PathIn("cubemap3.dds")).size(), 128u + 6 * 3 * 341);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExportTest, WithoutAnEnvironmentItSaysSoAndOffersNoDialog) {
  Click(IDC_EXPORT_CUBEMAP);
  // Comparing the whole list also proves that no second message follows.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No environment cube map is loaded"}));
  EXPECT_TRUE(Backend().FileDialogs().empty());
}

TEST_F(ExportTest, UnwritablePathIsSkippedSilentlyAndTheOtherFilesStillOffered) {
  LoadEnvironment();
  // The folder is never created, so opening the file fails. With the two answers below, one export
  // meets a failed write, a good one and a cancel in turn.
  Backend().QueueFileDialog((m_logDir / "no folder" / "x.dds").string());
  Backend().QueueFileDialog(PathIn("2.dds"));
  Backend().QueueFileDialogCancel();
  Click(IDC_EXPORT_CUBEMAP);
  EXPECT_TRUE(Messages().empty());
  // The export must not create the missing folder to make the path work.
  EXPECT_FALSE(std::filesystem::exists(m_logDir / "no folder"));
  EXPECT_EQ(ReadWholeFileBytes(PathIn("2.dds")).size(), 128u + 6 * 3 * 341);
}

}  // namespace
