// The keyframe buttons through the main window: Add, Set, Delete, Next, Prev
// and Current, the number box, the count label and the camera they move.
#include <cstring>

#include "tests/app/handler_test_support.h"

namespace {

class KeyframesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Dlg().m_useDirect3D = FALSE;  // Redraw then only rewrites the angle boxes
  }
  // Puts the camera at a distinct pose i (asymmetric in every field).
  void Pose(int i) {
    Dlg().m_theta = 0.1f * static_cast<float>(i + 1);
    Dlg().m_phi = -0.05f * static_cast<float>(i + 1);
    Dlg().m_viewUp = Vec3(0.0f, 0.01f * static_cast<float>(i), 1.0f);
    Dlg().m_fovX = 1.0f + 0.1f * static_cast<float>(i);
    Dlg().m_fovY = 0.5f + 0.07f * static_cast<float>(i);
  }
  static Keyframe PoseKeyframe(int i) {
    Keyframe k;
    k.theta = 0.1f * static_cast<float>(i + 1);
    k.phi = -0.05f * static_cast<float>(i + 1);
    k.up = Vec3(0.0f, 0.01f * static_cast<float>(i), 1.0f);
    k.fovX = 1.0f + 0.1f * static_cast<float>(i);
    k.fovY = 0.5f + 0.07f * static_cast<float>(i);
    return k;
  }
  void AddPoses(int n) {
    for (int i = 0; i < n; ++i) {
      Pose(i);
      Click(IDC_KEYFRAME_ADD);
    }
  }
  static bool Same(const Keyframe& a, const Keyframe& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  // The camera equals keyframe k, and the boxes show it.
  void ExpectCameraAt(const Keyframe& k) {
    EXPECT_EQ(Dlg().m_theta, k.theta);
    EXPECT_EQ(Dlg().m_phi, k.phi);
    EXPECT_EQ(Dlg().m_viewUp.y, k.up.y);
    EXPECT_EQ(Dlg().m_fovX, k.fovX);
    EXPECT_EQ(Dlg().m_fovY, k.fovY);  // the FOV boxes' writes did not feed back
    EXPECT_NEAR(Dlg().m_viewDir.z, std::sin(k.phi), 1e-6);
    CString text;
    text.Format("%0.2f", k.theta * 180.0 / 3.141592653589793);
    EXPECT_EQ(Text(IDC_THETA), text.Str());
    text.Format("%0.2f", k.fovX * 180.0 / 3.141592653589793);
    EXPECT_EQ(Text(IDC_FOVX), text.Str());
  }
};

TEST_F(KeyframesTest, ThreeAddsShowTheCountAndLeaveTheCameraAndView) {
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 0");
  EXPECT_EQ(Text(IDC_KEYFRAME), "");
  Dlg().m_thetaEdit.SetWindowText("untouched");
  AddPoses(3);
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 3");
  EXPECT_EQ(Text(IDC_KEYFRAME), "3");
  EXPECT_EQ(Dlg().m_currentKeyframe, 2);
  EXPECT_EQ(Text(IDC_THETA), "untouched");
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(2).theta);
  ASSERT_EQ(Dlg().m_keyframes.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(i), PoseKeyframe(i))) << i;
}

TEST_F(KeyframesTest, DeleteTheMiddleTheLastAndTheOnlyKeyframe) {
  AddPoses(3);
  Click(IDC_KEYFRAME_PREV);  // second is current
  Pose(9);
  Click(IDC_KEYFRAME_DELETE);
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 2");
  EXPECT_EQ(Text(IDC_KEYFRAME), "2");
  ExpectCameraAt(PoseKeyframe(2));  // the old third moved down and is applied
  EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(0), PoseKeyframe(0)));

  Click(IDC_KEYFRAME_DELETE);  // the last: its predecessor becomes current
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 1");
  EXPECT_EQ(Text(IDC_KEYFRAME), "1");
  ExpectCameraAt(PoseKeyframe(0));

  Pose(5);
  Click(IDC_KEYFRAME_DELETE);  // the only one
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 0");
  EXPECT_EQ(Text(IDC_KEYFRAME), "0");
  EXPECT_EQ(Dlg().m_currentKeyframe, -1);
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(5).theta);  // the camera stays

  // With the list empty every button but Add does nothing.
  for (int id : {IDC_KEYFRAME_DELETE, IDC_KEYFRAME_SET, IDC_KEYFRAME_NEXT, IDC_KEYFRAME_PREV,
                 IDC_KEYFRAME_CURRENT}) {
    SCOPED_TRACE(id);
    Click(id);
    EXPECT_EQ(Dlg().m_keyframes.GetSize(), 0);
    EXPECT_EQ(Text(IDC_KEYFRAME), "0");
    EXPECT_EQ(Dlg().m_theta, PoseKeyframe(5).theta);
  }
  Click(IDC_KEYFRAME_ADD);  // and Add starts again from index 0
  EXPECT_EQ(Text(IDC_KEYFRAME), "1");
  EXPECT_EQ(Dlg().m_currentKeyframe, 0);
}

TEST_F(KeyframesTest, SetWithANumberInRangeMakesItCurrentAndOverwritesIt) {
  AddPoses(3);
  Dlg().m_thetaEdit.SetWindowText("untouched");
  Pose(7);
  UserTypeText(Item(IDC_KEYFRAME), "2");
  Click(IDC_KEYFRAME_SET);
  EXPECT_EQ(Dlg().m_currentKeyframe, 1);
  EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(1), PoseKeyframe(7)));
  EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(2), PoseKeyframe(2)));
  EXPECT_EQ(Text(IDC_KEYFRAME), "2");
  EXPECT_EQ(Text(IDC_KEYFRAME_COUNT), "/ 3");
  EXPECT_EQ(Text(IDC_THETA), "untouched");  // no redraw
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(7).theta);
}

TEST_F(KeyframesTest, SetWithANumberOutOfRangeOrTextOverwritesTheCurrentOne) {
  for (const char* typed : {"7", "abc", "0", "-1"}) {
    SCOPED_TRACE(typed);
    Dlg().m_keyframes.RemoveAll();
    AddPoses(3);
    Click(IDC_KEYFRAME_PREV);
    Click(IDC_KEYFRAME_PREV);  // the first is current
    Pose(8);
    UserTypeText(Item(IDC_KEYFRAME), typed);
    Click(IDC_KEYFRAME_SET);
    EXPECT_EQ(Dlg().m_currentKeyframe, 0);
    EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(0), PoseKeyframe(8)));
    EXPECT_TRUE(Same(Dlg().m_keyframes.ElementAt(1), PoseKeyframe(1)));
    EXPECT_EQ(Text(IDC_KEYFRAME), typed);
  }
}

TEST_F(KeyframesTest, NextAndPrevStopAtTheEndsAndApplyTheKeyframe) {
  AddPoses(3);
  Pose(6);
  Click(IDC_KEYFRAME_NEXT);  // already on the last: nothing, no wrap
  EXPECT_EQ(Dlg().m_currentKeyframe, 2);
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(6).theta);
  Click(IDC_KEYFRAME_PREV);
  EXPECT_EQ(Text(IDC_KEYFRAME), "2");
  ExpectCameraAt(PoseKeyframe(1));
  Click(IDC_KEYFRAME_PREV);
  ExpectCameraAt(PoseKeyframe(0));
  Pose(6);
  Click(IDC_KEYFRAME_PREV);  // on the first: nothing
  EXPECT_EQ(Text(IDC_KEYFRAME), "1");
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(6).theta);
  Click(IDC_KEYFRAME_NEXT);
  EXPECT_EQ(Text(IDC_KEYFRAME), "2");
  ExpectCameraAt(PoseKeyframe(1));
}

TEST_F(KeyframesTest, CurrentAppliesTheKeyframeIncludingItsUpVector) {
  AddPoses(2);
  Dlg().m_keyframes.ElementAt(1).up = Vec3(1.0f, 0.0f, 0.0f);
  Pose(4);
  Click(IDC_KEYFRAME_CURRENT);
  EXPECT_EQ(Dlg().m_viewUp.x, 1.0f);
  EXPECT_EQ(Dlg().m_viewUp.z, 0.0f);
  EXPECT_EQ(Dlg().m_theta, PoseKeyframe(1).theta);
  EXPECT_EQ(Text(IDC_KEYFRAME), "2");
  Click(IDC_KEYFRAME_ADD);  // later keyframes capture the changed up vector
  EXPECT_EQ(Dlg().m_keyframes.ElementAt(2).up.x, 1.0f);
}

}  // namespace
