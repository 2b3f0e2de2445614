// The Render dialog: two digit-only edits that start at 720 x 480 on every
// opening, read back with atoi on OK.
#include "app/renderdialog.h"
#include "tests/app/handler_test_support.h"

namespace {

class RenderDialogTest : public HandlerTest {};

TEST_F(RenderDialogTest, OpensAtSevenTwentyByFourEightyAndOkReadsTheEdits) {
  // The second round shows that the 128 x 64 confirmed in the first is not carried over to a new
  // dialog.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CRenderDialog dialog(nullptr);
    std::string width, height;
    // Runs while DoModal is waiting. The texts are captured before typing replaces them and
    // compared after the dialog has closed.
    Backend().QueueDialog([&](CDialog& d) {
      CString text;
      d.GetDlgItem(IDC_RENDER_WIDTH)->GetWindowText(text);
      width = text.Str();
      d.GetDlgItem(IDC_RENDER_HEIGHT)->GetWindowText(text);
      height = text.Str();
      // The edit drops the x, so the text becomes 128.
      UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "1x28");  // digits only
      UserTypeText(d.GetDlgItem(IDC_RENDER_HEIGHT), "64");
      UserClickButton(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(width, "720");
    EXPECT_EQ(height, "480");
    EXPECT_EQ(dialog.m_outputWidth, 128);
    EXPECT_EQ(dialog.m_outputHeight, 64);
  }
}

// The first dialog shows that a typed 5 does not reach the members without OK. In the second, atoi
// turns the empty width into 0 and no minimum is applied, so code that uses the size must expect
// 0.
TEST_F(RenderDialogTest, CancelKeepsTheStartSizeAndEmptyTextReadsAsZero) {
  CRenderDialog cancelled(nullptr);
  Backend().QueueDialog([](CDialog& d) {
    UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "5");
    UserClickButton(d.GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.m_outputWidth, 720);
  EXPECT_EQ(cancelled.m_outputHeight, 480);

  CRenderDialog empty(nullptr);
  Backend().QueueDialog([](CDialog& d) {
    UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "");
    UserClickButton(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(empty.DoModal(), IDOK);
  EXPECT_EQ(empty.m_outputWidth, 0);
  EXPECT_EQ(empty.m_outputHeight, 480);
}

// "Render..." builds a new dialog each time, so it always opens at 720 x 480.
TEST_F(RenderDialogTest, RenderCommandOpensAFreshDialogEachTime) {
  std::vector<std::string> shown;
  for (int round = 0; round < 2; ++round) {
    Backend().QueueDialog([&](CDialog& d) {
      CString text;
      d.GetDlgItem(IDC_RENDER_WIDTH)->GetWindowText(text);
      shown.push_back(text.Str());
      // The typed 33 would appear in the second round if the command kept its dialog or its size.
      UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "33");
      UserClickButton(d.GetDlgItem(IDCANCEL));
    });
    Click(IDC_RENDER);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"720", "720"}));
  // Two entries prove that both clicks opened the dialog, so the script did not simply stay in the
  // queue.
  EXPECT_EQ(Backend().DialogsRun(), (std::vector<UINT>{IDD_RENDER_DIALOG, IDD_RENDER_DIALOG}));
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
