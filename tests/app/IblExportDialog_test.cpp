// The Export Image-Based Lighting dialog: 256, 16-bit float and no turn at
// first; OK refuses a size that is not a power of two from 16 to 2048.
#include "app/IblExportDialog.h"
#include "tests/app/handler_test_support.h"

namespace {

// Each test drives the dialog modally through a scripted user. A queued callback runs inside
// DoModal, reads or types into the controls and presses OK; the dialog's members are checked once
// DoModal has returned. The callback has to be queued before DoModal, and what it captures by
// reference lives on in the test body.
class IblExportDialogTest : public HandlerTest {};

TEST_F(IblExportDialogTest, OpensWithTheDefaultsAndOkReadsTheControls) {
  CIblExportDialog dialog(nullptr);
  std::string size, rotate;
  bool half = false;
  Backend().QueueDialog([&](CDialog& d) {
    CString text;
    d.GetDlgItem(IDC_IBL_SIZE)->GetWindowText(text);
    size = text.Str();
    d.GetDlgItem(IDC_IBL_ROTATE)->GetWindowText(text);
    rotate = text.Str();
    half = static_cast<CButton*>(d.GetDlgItem(IDC_IBL_RGBA16F))->GetCheck() == BST_CHECKED;
    UserTypeText(d.GetDlgItem(IDC_IBL_SIZE), "512");
    UserTypeText(d.GetDlgItem(IDC_IBL_ROTATE), "-45.5");
    UserClickButton(d.GetDlgItem(IDC_IBL_RGBA32F));
    UserClickButton(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(size, "256");
  EXPECT_EQ(rotate, "0.00");
  EXPECT_TRUE(half);
  EXPECT_EQ(dialog.m_size, 512);
  EXPECT_TRUE(dialog.m_float32);
  EXPECT_DOUBLE_EQ(dialog.m_rotateDegrees, -45.5);
}

TEST_F(IblExportDialogTest, OkRefusesSizesThatCannotBeUsed) {
  // 100 and 17 lie in range but are not powers of two, 8 and 4096 are the nearest powers outside
  // it, and the empty text holds no number.
  for (const char* bad : {"100", "8", "4096", "", "17"}) {
    SCOPED_TRACE(bad);
    CIblExportDialog dialog(nullptr);
    Backend().QueueDialog([&](CDialog& d) {
      UserTypeText(d.GetDlgItem(IDC_IBL_SIZE), bad);
      UserClickButton(d.GetDlgItem(IDOK));  // refused: the dialog stays open
      UserTypeText(d.GetDlgItem(IDC_IBL_SIZE), "16");
      UserClickButton(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_size, 16);
    // A single message shows that the second OK, with the smallest accepted size, raised none.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], kIblSizeMessage);
    Backend().Reset();
  }
}

}  // namespace
