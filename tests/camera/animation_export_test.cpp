/*
 * Checks how an animation is played and exported as numbered bitmap files. A small two-keyframe
 * track is first played without any output, then exported from a random panorama in a scratch
 * directory, where each frame handed to the callback is compared with one rendered by hand. The
 * export writes to the current directory, so its tests run in a fixture that changes into a fresh
 * one and back again. The last test goes through the refusals and makes sure they leave no file.
 */
#include "camera/animation_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// Theta runs from 0 to 1, so the first and last frame of a playback can be recognised by exact
// values. The fields of view differ between the two keyframes as well.
KeyframeArray TwoKeyframes() {
  KeyframeArray track;
  Keyframe a, b;
  a.theta = 0.0f;
  a.fovX = 1.4f;
  a.fovY = -1.0f;
  b.theta = 1.0f;
  b.phi = 0.3f;
  b.fovX = 1.0f;
  b.fovY = 0.8f;
  track.Add(a);
  track.Add(b);
  return track;
}

TEST(AnimationFrameFileName, FourDigitsAtLeast) {
  EXPECT_EQ(AnimationFrameFileName(7), "out0007.bmp");
  EXPECT_EQ(AnimationFrameFileName(0), "out0000.bmp");
  EXPECT_EQ(AnimationFrameFileName(12345), "out12345.bmp");
}

TEST(PlayAnimation, HandsOnEveryFrameWithItsCamera) {
  const KeyframeArray track = TwoKeyframes();
  std::vector<float> thetas;
  EXPECT_EQ(PlayAnimation(track, 5, [&](int i, const AnimationCamera& c) {
              // The number of cameras collected so far must equal the frame index, which proves
              // the frames arrive in order from 0 with no gap.
              EXPECT_EQ(i, static_cast<int>(thetas.size()));
              thetas.push_back(c.theta);
            }),
            AnimationPlayStatus::Played);
  ASSERT_EQ(thetas.size(), 5u);
  EXPECT_EQ(thetas.front(), 0.0f);
  EXPECT_EQ(thetas.back(), 1.0f);
  KeyframeArray one;
  one.Add(Keyframe{});
  EXPECT_EQ(PlayAnimation(one, 5, [](int, const AnimationCamera&) { FAIL(); }),
            AnimationPlayStatus::TooFewKeyframes);
}

// The working directory belongs to the whole process, so the previous one is remembered and
// restored around each test.
class ExportTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "export-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
  }
  void TearDown() override {
    // Leave the scratch directory before deleting it, so the process isn't left in a directory
    // that no longer exists.
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
  }
  std::filesystem::path m_dir, m_previous;
};

TEST_F(ExportTest, WritesHalvedFramesFromTheStartFrame) {
  ByteImage source;
  source.Allocate(64, 32);
  std::mt19937 rng(1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 192; ++x) source.m_rows[y][x] = static_cast<BYTE>(rng());
  }
  const KeyframeArray track = TwoKeyframes();
  AnimationExportSettings settings;
  settings.width = 6;
  settings.height = 4;
  // Frame 0 is skipped but the numbering stays: start 1 of 3 frames gives frames 1 and 2, in
  // out0001.bmp and out0002.bmp.
  settings.startFrame = 1;
  settings.frameCount = 3;
  ByteImage view;
  std::vector<int> shownFrames;
  const PanoramaDesc desc;
  const AnimationPlayStatus status = ExportAnimation(
      track, settings, source, desc, Vec3(0, 0, 1), &view,
      [&](int i, const AnimationCamera& camera, const ByteImage& image) {
        shownFrames.push_back(i);
        EXPECT_EQ(image.m_width, 6);
        EXPECT_EQ(image.m_height, 4);
        // The same frame rendered by hand at twice the size and halved.
        ByteImage expected;
        RenderSpherical(source, desc, camera.viewDir, Vec3(0, 0, 1), &expected, 12, 8,
                        camera.fovX, camera.fovY, 1);
        expected.Downsample2x();
        for (int y = 0; y < 4; ++y) {
          // 18 bytes are the 6 pixels of 3 bytes; the 2 bytes that pad a row to 20 are left out of
          // the comparison.
          EXPECT_EQ(std::memcmp(expected.m_rows[y], image.m_rows[y], 18), 0) << y;
        }
      },
      2);
  EXPECT_EQ(status, AnimationPlayStatus::Played);
  EXPECT_EQ(shownFrames, (std::vector<int>{1, 2}));
  EXPECT_FALSE(std::filesystem::exists("out0000.bmp"));
  ASSERT_TRUE(std::filesystem::exists("out0001.bmp"));
  EXPECT_EQ(std::filesystem::file_size("out0002.bmp"), 54u + 20u * 4u);  // stride 20
}

TEST_F(ExportTest, RefusesWhatCannotBeExported) {
  ByteImage source, view;
  const KeyframeArray track = TwoKeyframes();
  AnimationExportSettings settings;
  auto never = [](int, const AnimationCamera&, const ByteImage&) { FAIL(); };
  EXPECT_EQ(ExportAnimation(track, settings, source, PanoramaDesc{}, Vec3(0, 0, 1), &view, never),
            AnimationPlayStatus::NoPanorama);
  // From here on each step clears the obstacle of the one before, so the next status can only come
  // from the newly set condition.
  source.Allocate(8, 4);
  settings.width = 0;
  EXPECT_EQ(ExportAnimation(track, settings, source, PanoramaDesc{}, Vec3(0, 0, 1), &view, never),
            AnimationPlayStatus::BadOutputSize);
  settings.width = 8;
  KeyframeArray one;
  one.Add(Keyframe{});
  EXPECT_EQ(ExportAnimation(one, settings, source, PanoramaDesc{}, Vec3(0, 0, 1), &view, never),
            AnimationPlayStatus::TooFewKeyframes);
  settings.startFrame = 30;  // at the frame count: nothing to do
  EXPECT_EQ(ExportAnimation(track, settings, source, PanoramaDesc{}, Vec3(0, 0, 1), &view, never),
            AnimationPlayStatus::Played);
  // Covers all the calls above at once: neither the refusals nor the run with nothing to do
  // created a file.
  EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

}  // namespace
