/*
 * Checks the editing operations on a keyframe track: adding, deleting, stepping, overwriting by
 * typed number, and the texts for position and count. The operations share a track and a current
 * index that the caller holds and the functions update. That index counts from zero, while the
 * displayed and typed numbers count from one. The tracks hold cameras whose theta equals their
 * insertion order, so a theta read back tells which keyframe was kept or overwritten.
 */
#include "camera/keyframe_editing.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// phi is the negated theta, so swapped angles show up for any nonzero theta.
Keyframe Camera(float theta) { return CaptureKeyframe(theta, -theta, Vec3(0, 0, 1), 1.5f, 1.2f); }

TEST(KeyframeEditing, ThreeAddsGiveThreeAndTheLastCurrent) {
  KeyframeArray track;
  int current = 0;
  for (int i = 0; i < 3; ++i) KeyframeAdd(track, current, Camera(static_cast<float>(i)));
  EXPECT_EQ(KeyframeCountLabel(track), "/ 3");
  EXPECT_EQ(KeyframeNumberText(current), "3");
  EXPECT_EQ(track.ElementAt(2).phi, -2.0f);
  EXPECT_EQ(track.ElementAt(2).up.z, 1.0f);
}

TEST(KeyframeEditing, DeleteMovesToThePredecessorAndEmptiesToMinusOne) {
  KeyframeArray track;
  int current = 0;
  for (int i = 0; i < 3; ++i) KeyframeAdd(track, current, Camera(static_cast<float>(i)));
  ASSERT_TRUE(KeyframeDelete(track, current));
  EXPECT_EQ(KeyframeCountLabel(track), "/ 2");
  EXPECT_EQ(KeyframeNumberText(current), "2");
  EXPECT_EQ(CurrentKeyframe(track, current)->theta, 1.0f);
  // Deleting the first keeps index 0, now the former second.
  current = 0;
  ASSERT_TRUE(KeyframeDelete(track, current));
  EXPECT_EQ(current, 0);
  EXPECT_EQ(CurrentKeyframe(track, current)->theta, 1.0f);
  // Removing the only keyframe left gives index -1, which the number text shows as 0 because it
  // prints index plus one.
  ASSERT_TRUE(KeyframeDelete(track, current));
  EXPECT_EQ(current, -1);
  EXPECT_EQ(KeyframeCountLabel(track), "/ 0");
  EXPECT_EQ(KeyframeNumberText(current), "0");
  EXPECT_EQ(CurrentKeyframe(track, current), nullptr);
  EXPECT_FALSE(KeyframeDelete(track, current));
}

TEST(KeyframeEditing, NextAndPrevDoNotWrap) {
  KeyframeArray track;
  int current = 0;
  for (int i = 0; i < 2; ++i) KeyframeAdd(track, current, Camera(static_cast<float>(i)));
  // The adds left the index on the last keyframe, so the step is refused and the index must stay
  // put.
  EXPECT_FALSE(KeyframeNext(track, current));
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(KeyframePrev(current));
  EXPECT_EQ(current, 0);
  EXPECT_FALSE(KeyframePrev(current));
  EXPECT_TRUE(KeyframeNext(track, current));
  EXPECT_EQ(current, 1);
}

TEST(KeyframeEditing, SetTakesTheTypedNumberOrKeepsTheCurrent) {
  struct Case {
    const char* text;
    int before, after;
  };
  // Typed numbers count from one: "2" gives index 1, and "  3x" parses to 3 and gives index 2.
  // Anything outside 1 to 3, including the 0 that "abc" parses to, keeps the index from before.
  const Case cases[] = {{"2", 2, 1}, {"7", 0, 0}, {"abc", 0, 0}, {"  3x", 0, 2},
                        {"0", 1, 1}, {"-1", 1, 1}, {"+1", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeyframeArray track;
    int current = 0;
    for (int i = 0; i < 3; ++i) KeyframeAdd(track, current, Camera(static_cast<float>(i)));
    current = c.before;
    // Unusable text still returns true, because the camera then overwrites the current keyframe.
    // Only an empty track is refused.
    ASSERT_TRUE(KeyframeSet(track, current, c.text, Camera(9.0f)));
    EXPECT_EQ(current, c.after);
    EXPECT_EQ(track.ElementAt(c.after).theta, 9.0f);
    EXPECT_EQ(track.GetSize(), 3);
  }
  KeyframeArray empty;
  int current = 0;
  EXPECT_FALSE(KeyframeSet(empty, current, "1", Camera(1.0f)));
  EXPECT_EQ(empty.GetSize(), 0);
}

TEST(KeyframeEditing, ParseKeyframeNumberReadsLikeAtoi) {
  EXPECT_EQ(ParseKeyframeNumber(" \t42abc"), 42);
  EXPECT_EQ(ParseKeyframeNumber("-17"), -17);
  EXPECT_EQ(ParseKeyframeNumber("x1"), 0);
  EXPECT_EQ(ParseKeyframeNumber(""), 0);
  EXPECT_EQ(ParseKeyframeNumber(nullptr), 0);
  EXPECT_EQ(ParseKeyframeNumber("99999999999999999999"), INT_MAX);
  EXPECT_EQ(ParseKeyframeNumber("-99999999999999999999"), INT_MIN);
}

}  // namespace
