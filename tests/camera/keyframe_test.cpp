/*
 * Checks the memory layout of a keyframe and the array that holds them: appending, removing a
 * range, clearing, and aborting on a bad index. The keyframes carry their number in theta and
 * up.y, so the values read back after a removal show which elements moved down.
 */
#include "camera/keyframe.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Keyframe Numbered(float n) {
  Keyframe k;
  k.theta = n;
  k.phi = n + 0.5f;
  k.up = Vec3(0.0f, n, 1.0f);
  k.fovX = 1.0f;
  k.fovY = -1.0f;
  return k;
}

TEST(Keyframe, DefaultIsAllZeroBytes) {
  const Keyframe k;
  unsigned char bytes[sizeof(Keyframe)];
  std::memcpy(bytes, &k, sizeof bytes);
  // Comparing bytes instead of fields also catches a negative zero, which would compare equal to
  // zero as a float.
  for (unsigned char b : bytes) EXPECT_EQ(b, 0);
}

TEST(Keyframe, FieldsLieInRecordOrder) {
  const Keyframe k = Numbered(3.0f);
  // The order is theta, phi, the three parts of up, fovX, fovY, with no padding between them. Code
  // that copies keyframes as raw floats depends on this.
  float raw[7];
  std::memcpy(raw, &k, sizeof raw);
  const float expected[7] = {3.0f, 3.5f, 0.0f, 3.0f, 1.0f, 1.0f, -1.0f};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(raw[i], expected[i]) << i;
}

TEST(KeyframeArray, AddReturnsIndexAndElementAtRefersToTheCopy) {
  KeyframeArray a;
  EXPECT_EQ(a.GetSize(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Add(Numbered(static_cast<float>(i))), i);
  EXPECT_EQ(a.GetSize(), 3);
  a.ElementAt(1).theta = 9.0f;
  EXPECT_EQ(a.ElementAt(1).theta, 9.0f);
  EXPECT_EQ(a.ElementAt(2).theta, 2.0f);
}

TEST(KeyframeArray, RemoveAtMovesLaterOnesDown) {
  struct Case {
    int index, count;
    std::vector<float> left;
  };
  // Index 1 with count 2 drops 1 and 2 and leaves 0, 3, 4. A count of zero removes nothing and is
  // accepted even at index 5, one past the last element.
  const Case cases[] = {
      {0, 1, {1, 2, 3, 4}}, {4, 1, {0, 1, 2, 3}}, {1, 2, {0, 3, 4}},
      {0, 5, {}},           {2, 0, {0, 1, 2, 3, 4}}, {5, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.count);
    KeyframeArray a;
    for (int i = 0; i < 5; ++i) a.Add(Numbered(static_cast<float>(i)));
    a.RemoveAt(c.index, c.count);
    ASSERT_EQ(a.GetSize(), static_cast<int>(c.left.size()));
    for (int i = 0; i < a.GetSize(); ++i) {
      EXPECT_EQ(a.ElementAt(i).theta, c.left[i]);
      EXPECT_EQ(a.ElementAt(i).up.y, c.left[i]);
    }
  }
}

TEST(KeyframeArray, RemoveAllEmptiesAndAllowsReuse) {
  KeyframeArray a;
  a.Add(Numbered(1.0f));
  a.Add(Numbered(2.0f));
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.Add(Numbered(5.0f)), 0);
  EXPECT_EQ(a.ElementAt(0).theta, 5.0f);
}

TEST(KeyframeArrayDeathTest, IndexOutsideTheArrayAborts) {
  KeyframeArray a;
  a.Add(Numbered(1.0f));
  EXPECT_DEATH(a.ElementAt(1), "index 1 count 1 outside size 1");
  EXPECT_DEATH(a.ElementAt(-1), "outside size 1");
  // A range that runs past the end aborts instead of being shortened: 0 + 2 exceeds the size 1.
  EXPECT_DEATH(a.RemoveAt(0, 2), "index 0 count 2 outside size 1");
}

}  // namespace
