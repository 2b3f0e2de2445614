// File > "Export Image-Based Lighting…" through the main window: the options
// dialog, the folder, the six files from the radiance of the loaded file, the
// caption restored, and the messages when nothing is loaded or the folder
// cannot take the files.
#include <filesystem>
#include <sstream>

#include "app/IblExportDialog.h"
#include "image/float_image.h"
#include "image/ibl_export.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

// Gives a cross three faces wide and four high, 48 by 64 texels, so the spot at row 20, column 24
// falls in the cell of row 1, column 1.
constexpr int kFace = 16;

// Each export is scripted before it starts: the answers to its dialogs are queued first, then
// Notify runs the command, which takes them as its dialogs open. A test that needs a map calls
// LoadEnvironment before queueing anything else, because that helper resets the backend.
class ExportIblTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Dlg().m_useDirect3D = FALSE;
  }
  // A cross with a bright spot, so the normalisation of the viewer matters.
  std::string LoadEnvironment() {
    const std::string cross = PathIn("cross.hdr");
    EXPECT_EQ(WriteCross(cross, kFace,
                         [](int row, int column) {
                           // The spot lifts red and green at one texel to about 500.7 and 500.6,
                           // while red stays below 1 and green below 1.5 elsewhere.
                           const float spot = row == 20 && column == 24 ? 500.0f : 0.0f;
                           return std::array<float, 3>{0.5f + 0.01f * column + spot, 0.2f + 0.02f * row + spot, 0.3f};
                         }),
              1);
    Backend().QueueFileDialog(cross);
    Click(IDC_LOAD_CUBEMAP);
    // Forgets the load's own file dialog, so the tests can count the export's dialogs from zero.
    Backend().Reset();
    return cross;
  }
  void QueueOptions(const char* size, bool float32, const char* rotate) {
    // The callback runs after this function has returned, and its copies of size and rotate are
    // just pointers. The strings must therefore outlive the dialog, as the literals passed here
    // do.
    Backend().QueueDialog([=](CDialog& d) {
      UserTypeText(d.GetDlgItem(IDC_IBL_SIZE), size);
      UserTypeText(d.GetDlgItem(IDC_IBL_ROTATE), rotate);
      if (float32) UserClickButton(d.GetDlgItem(IDC_IBL_RGBA32F));
      UserClickButton(d.GetDlgItem(IDOK));
    });
  }
  // Skips the first line of sh.txt, which is a comment, and reads the first number after it. Text
  // without a number there gives 0.
  static double FirstCoefficient(const std::string& shText) {
    std::istringstream in(shText);
    std::string comment;
    std::getline(in, comment);
    double r = 0;
    in >> r;
    return r;
  }
};

TEST_F(ExportIblTest, WritesTheSixFilesFromTheFilesOwnRadiance) {
  const std::string file = LoadEnvironment();
  const std::string dir = PathIn("lighting");
  fs::create_directories(dir);
  CString caption;
  Dlg().GetWindowText(caption);
  QueueOptions("16", true, "30");
  Backend().QueueFileDialog(dir);
  Notify(ID_FILE_EXPORT_IBL);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Backend().FileDialogs().size(), 1u);
  EXPECT_TRUE(Backend().FileDialogs()[0].folder);
  for (const char* name : kIblFileNames) EXPECT_TRUE(fs::is_regular_file(dir + "/" + name)) << name;
  // 32-bit texels: 16, 8, 4, 2, 1 is 341 texels a face of 16 bytes.
  EXPECT_EQ(fs::file_size(dir + "/specular.dds"), 148u + 6 * 341 * 16);
  CString after;
  Dlg().GetWindowText(after);
  EXPECT_STREQ(after, caption);

  // The same as exporting the file itself, up to the float rounding of the
  // viewer's scale and back.
  FloatImage direct;
  ASSERT_EQ(direct.LoadHdr(file.c_str()), 1);
  // These must repeat what QueueOptions entered above (16, 32-bit float, 30 degrees), or the two
  // coefficients would differ for reasons other than the viewer's scale.
  IblExportOptions options;
  options.size = 16;
  options.format = IblTexelFormat::Rgba32Float;
  options.rotateDegrees = 30;
  const std::string reference = PathIn("reference");
  fs::create_directories(reference);
  std::string error;
  ASSERT_TRUE(ExportImageBasedLighting(direct, reference, options, error)) << error;
  const double got = FirstCoefficient(ReadWholeFile(dir + "/sh.txt"));
  const double want = FirstCoefficient(ReadWholeFile(reference + "/sh.txt"));
  EXPECT_NEAR(got, want, 1e-5 * want);
  // Two unreadable files would both give 0 and pass the comparison above; this rules that out.
  EXPECT_GT(want, 1.0);
}

TEST_F(ExportIblTest, CancellingEitherDialogWritesNothing) {
  LoadEnvironment();
  const std::string dir = PathIn("cancelled");
  fs::create_directories(dir);
  // Cancelling the options ends the command before the folder is asked for. The second round
  // accepts the options and cancels the folder instead.
  Backend().QueueDialog([](CDialog& d) { UserClickButton(d.GetDlgItem(IDCANCEL)); });
  Notify(ID_FILE_EXPORT_IBL);
  EXPECT_TRUE(Backend().FileDialogs().empty());
  QueueOptions("16", false, "0");
  Backend().QueueFileDialogCancel();
  Notify(ID_FILE_EXPORT_IBL);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ExportIblTest, SaysWhatIsWrong) {
  Notify(ID_FILE_EXPORT_IBL);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "No environment map is loaded: load one first, the lighting is computed from it.");
  Backend().Reset();
  LoadEnvironment();
  QueueOptions("16", false, "0");
  Backend().QueueFileDialog(PathIn("no-such-folder"));
  Notify(ID_FILE_EXPORT_IBL);
  ASSERT_EQ(Messages().size(), 1u);
  // Searching with rfind from position 0 matches only a prefix, which leaves the reason after the
  // last colon free to vary between systems.
  EXPECT_EQ(Messages()[0].rfind("Cannot export the image-based lighting: cannot write " + PathIn("no-such-folder") +
                                    "/specular.ktx2: ",
                                0),
            0u)
      << Messages()[0];
}

}  // namespace
