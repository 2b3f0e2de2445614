// The Animation Settings dialog opened by "Settings": frame count and start
// frame shown and stored as integers.
#include "app/AnimationOptions.h"
#include "tests/app/handler_test_support.h"

namespace {

class AnimationOptionsTest : public HandlerTest {
 protected:
  // Opens the dialog, returns what it showed (frames, start), types the two
  // texts when given and presses OK, or Cancel when `ok` is false.
  std::pair<std::string, std::string> Open(const char* frames, const char* start, bool ok = true) {
    std::pair<std::string, std::string> shown;
    Backend().QueueDialog([&](CDialog& d) {
      CString text;
      d.GetDlgItem(IDC_ANIM_FRAMES)->GetWindowText(text);
      shown.first = text.Str();
      d.GetDlgItem(IDC_ANIM_START_FRAME)->GetWindowText(text);
      shown.second = text.Str();
      if (frames) UserTypeText(d.GetDlgItem(IDC_ANIM_FRAMES), frames);
      if (start) UserTypeText(d.GetDlgItem(IDC_ANIM_START_FRAME), start);
      UserClickButton(d.GetDlgItem(ok ? IDOK : IDCANCEL));
    });
    Click(IDC_ANIMATION_SETTINGS);
    EXPECT_EQ(Backend().PendingActions(), 0u);
    return shown;
  }
};

TEST_F(AnimationOptionsTest, FirstOpeningShowsThirtyAndZeroAndOkStores) {
  EXPECT_EQ(Open("45", "10"), (std::pair<std::string, std::string>{"30", "0"}));
  EXPECT_EQ(Backend().DialogsRun(), (std::vector<UINT>{IDD_ANIMATION_OPTIONS}));
  EXPECT_EQ(Dlg().m_animFrames, 45);
  EXPECT_EQ(Dlg().m_startFrame, 10);
  EXPECT_EQ(Open(nullptr, nullptr, false), (std::pair<std::string, std::string>{"45", "10"}));
}

TEST_F(AnimationOptionsTest, LettersStoreZeroAndNothingIsRangeChecked) {
  Open("lots", "-5");
  EXPECT_EQ(Dlg().m_animFrames, 0);
  EXPECT_EQ(Dlg().m_startFrame, -5);
  Open("12abc", " 7");
  EXPECT_EQ(Dlg().m_animFrames, 12);
  EXPECT_EQ(Dlg().m_startFrame, 7);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnimationOptionsTest, CancelLeavesTheMembers) {
  Open("99", "98", false);
  EXPECT_EQ(Dlg().m_animFrames, 30);
  EXPECT_EQ(Dlg().m_startFrame, 0);
}

}  // namespace
