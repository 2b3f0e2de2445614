/*
 * Checks the animation file format byte by byte, and how saving and loading behave when something
 * goes wrong. A file holds a 4-byte keyframe count, a 4-byte frame count and 28 bytes per
 * keyframe, low byte first, with a 0D put before each 0A on disk. Some tests save a track and look
 * at the raw bytes or load it back; others feed hand-made or random bytes to the in-memory reader.
 * The file tests work in a scratch directory, whose entry count also reveals a temporary file left
 * behind.
 */
#include "camera/animation_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Makes a float from an exact bit pattern by copying bytes, so a test can choose the bytes that
// end up in the file.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The reverse of FromBits. Comparing bits also works for NaN, which is unequal to itself as a
// float.
uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Gives each test its own new directory and removes it with its contents afterwards, so files from
// one test can't affect the entry count in another.
class AnimationFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "anim-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Path(const char* name) const { return (m_dir / name).string(); }
  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Counts directory entries of any kind, without going into subdirectories.
  int FilesInDir() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(m_dir),
                                          std::filesystem::directory_iterator()));
  }

  std::filesystem::path m_dir;
};

TEST_F(AnimationFileTest, EmptyTrackWithThirtyFrames) {
  KeyframeArray track;
  ASSERT_TRUE(SaveAnimationFile(Path("a.ani").c_str(), track, 30));
  EXPECT_EQ(ReadFile(Path("a.ani")), (Bytes{0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00}));
  EXPECT_EQ(FilesInDir(), 1);  // no temporary file left behind
}

TEST_F(AnimationFileTest, FrameCountTenIsStoredWithALineEnd) {
  KeyframeArray track;
  ASSERT_TRUE(SaveAnimationFile(Path("a.ani").c_str(), track, 10));
  EXPECT_EQ(ReadFile(Path("a.ani")),
            (Bytes{0x00, 0x00, 0x00, 0x00,          // count 0
                   0x0D, 0x0A, 0x00, 0x00, 0x00}));  // 10 = 0A 00 00 00, 0A stored as 0D 0A
  // Starts at a value other than 10, so the 10 checked below must have come from the file.
  int frames = 30;
  KeyframeArray loaded;
  const AnimationLoadResult r = LoadAnimationFile(Path("a.ani").c_str(), &loaded, &frames);
  EXPECT_EQ(r.status, AnimationLoadStatus::Loaded);
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(loaded.GetSize(), 0);
}

TEST(AnimationLineEnds, CrLfPairAndLoneCr) {
  // The encoder adds a 0D even when one already stands before the 0A. The decoder drops just one
  // 0D per 0A, so the pair comes back unchanged.
  EXPECT_EQ(EncodeLineEnds({0x0D, 0x0A}), (Bytes{0x0D, 0x0D, 0x0A}));
  const Bytes back = {0x0D, 0x0D, 0x0A};
  EXPECT_EQ(DecodeLineEnds(back.data(), back.size()), (Bytes{0x0D, 0x0A}));
  const Bytes lone = {0x0D, 0x41, 0x0D};  // a 0D not followed by 0A stays, also at the end
  EXPECT_EQ(DecodeLineEnds(lone.data(), lone.size()), lone);
  EXPECT_EQ(EncodeLineEnds({0x0A, 0x0A}), (Bytes{0x0D, 0x0A, 0x0D, 0x0A}));
}

TEST_F(AnimationFileTest, KeyframeBytesWithCrLfRoundTrip) {
  KeyframeArray track;
  Keyframe k;
  k.theta = FromBits(0x00000A0D);  // content bytes 0D 0A 00 00
  // Stored low byte first as 0A 0D 0D 0A, which holds two 0A bytes next to 0D bytes; theta holds
  // the third.
  k.phi = FromBits(0x0A0D0D0A);
  track.Add(k);
  ASSERT_TRUE(SaveAnimationFile(Path("a.ani").c_str(), track, 2));
  const Bytes stored = ReadFile(Path("a.ani"));
  // 8 + 28 bytes of content, plus one 0D for each of the three 0A bytes.
  ASSERT_EQ(stored.size(), 8u + 28u + 3u);
  // The first 8 bytes are the two counts, which contain no 0A here. Theta's four bytes 0D 0A 00 00
  // follow, grown to five by the added 0D.
  EXPECT_EQ(Bytes(stored.begin() + 8, stored.begin() + 13), (Bytes{0x0D, 0x0D, 0x0A, 0x00, 0x00}));
  KeyframeArray loaded;
  int frames = 0;
  LoadAnimationFile(Path("a.ani").c_str(), &loaded, &frames);
  ASSERT_EQ(loaded.GetSize(), 1);
  EXPECT_EQ(Bits(loaded.ElementAt(0).theta), 0x00000A0Du);
  EXPECT_EQ(Bits(loaded.ElementAt(0).phi), 0x0A0D0D0Au);
  EXPECT_EQ(frames, 2);
}

TEST_F(AnimationFileTest, EmptyFileLeavesNoKeyframesAndKeepsTheFrameCount) {
  WriteFile(Path("e.ani"), {});
  KeyframeArray track;
  // A keyframe already in the track shows that loading an empty file clears it, while the frame
  // count is left alone.
  track.Add(Keyframe{});
  int frames = 77;
  const AnimationLoadResult r = LoadAnimationFile(Path("e.ani").c_str(), &track, &frames);
  EXPECT_EQ(r.status, AnimationLoadStatus::Loaded);
  EXPECT_EQ(r.storedCount, 0);
  EXPECT_FALSE(r.frameCountRead);
  EXPECT_EQ(track.GetSize(), 0);
  EXPECT_EQ(frames, 77);
}

TEST(AnimationFileRead, CountOfThreeWithOneWholeRecordAndPartOfTheSecond) {
  const Bytes stored = {
      0x03, 0x00, 0x00, 0x00,  // count 3
      0x05, 0x00, 0x00, 0x00,  // 5 frames
      // record 0: theta 1, phi 2, up (0, 0, 1), fovX 0.5, fovY -1
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F,
      0x00, 0x00, 0x80, 0xBF,
      // record 1, cut short: theta 3 and the first two bytes of phi
      0x00, 0x00, 0x40, 0x40, 0x11, 0x22};
  KeyframeArray track;
  int frames = 0;
  const AnimationLoadResult r =
      ReadAnimationFromMemory(stored.data(), stored.size(), &track, &frames);
  EXPECT_EQ(r.storedCount, 3);
  EXPECT_FALSE(r.countLimited);
  EXPECT_EQ(frames, 5);
  // All three records announced are made, although the data holds only one and a part of the
  // second.
  ASSERT_EQ(track.GetSize(), 3);
  const Keyframe& a = track.ElementAt(0);
  EXPECT_EQ(a.theta, 1.0f);
  EXPECT_EQ(a.phi, 2.0f);
  EXPECT_EQ(a.up.z, 1.0f);
  EXPECT_EQ(a.fovX, 0.5f);
  EXPECT_EQ(a.fovY, -1.0f);
  const Keyframe& b = track.ElementAt(1);
  EXPECT_EQ(b.theta, 3.0f);
  // The bytes 11 22 are the two low bytes of phi, hence 0x2211 with the high half zero.
  EXPECT_EQ(Bits(b.phi), 0x00002211u);  // the bytes it got, the rest zero
  EXPECT_EQ(b.up.x, 0.0f);
  const Keyframe c = track.ElementAt(2);
  const Keyframe zero;
  // The third record got no bytes at all and must equal a default-constructed Keyframe in every
  // byte.
  EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0);
}

TEST(AnimationFileRead, ShortCountAndFrameFields) {
  struct Case {
    Bytes stored;
    int count, frames, keyframes;
  };
  const Case cases[] = {
      {{0x02, 0x00, 0x00}, 0, 99, 0},                          // count cut short: 0
      {{0x00, 0x00, 0x00, 0x00, 0x07}, 0, 99, 0},              // frames cut short: kept
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00}, -1, 4, 0},  // negative count
  };
  for (const Case& c : cases) {
    // The three inputs are 3, 5 and 8 bytes long, so the size is enough to name the failing row.
    SCOPED_TRACE(c.stored.size());
    KeyframeArray track;
    int frames = 99;
    const AnimationLoadResult r =
        ReadAnimationFromMemory(c.stored.data(), c.stored.size(), &track, &frames);
    // The count is reported as it stands in the file, so -1 stays -1 even though the track ends up
    // empty.
    EXPECT_EQ(r.storedCount, c.count);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(track.GetSize(), c.keyframes);
  }
}

TEST(AnimationFileRead, HostileCountIsCutToWhatTheFileCanHold) {
  Bytes stored = {0xFF, 0xFF, 0xFF, 0x7F,  // count 2^31 - 1
                  0x1E, 0x00, 0x00, 0x00};
  // After the 8 header bytes come 33 more. A partly filled record counts as present, so the file
  // holds 2 records.
  stored.resize(stored.size() + 28 + 5, 0x00);  // one record and a part of one
  KeyframeArray track;
  int frames = 0;
  const AnimationLoadResult r =
      ReadAnimationFromMemory(stored.data(), stored.size(), &track, &frames);
  EXPECT_EQ(r.storedCount, 0x7FFFFFFF);
  EXPECT_TRUE(r.countLimited);
  // The track may exceed the records present by a fixed allowance and no more, which keeps a
  // 12-byte lie from asking for gigabytes, while storedCount still reports the number read.
  EXPECT_EQ(track.GetSize(), 2 + kMaxMissingAnimationRecords);
  EXPECT_EQ(frames, 30);
}

TEST(AnimationFileRead, RandomBytesStayWithinTheFilesBound) {
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    Bytes stored(rng() % 200);
    // Roughly one byte in four is forced to 0D, which plain random bytes would give only once in
    // 256.
    for (unsigned char& b : stored) b = static_cast<unsigned char>(rng() % 4 == 0 ? 0x0D : rng());
    KeyframeArray track;
    int frames = 0;
    const AnimationLoadResult r =
        ReadAnimationFromMemory(stored.data(), stored.size(), &track, &frames);
    SCOPED_TRACE(i);
    EXPECT_EQ(r.status, AnimationLoadStatus::Loaded);
    // Rounds up to whole records: 28 bytes after the header give 55 / 28 = 1, and 29 give 56 / 28
    // = 2. Inputs of 8 bytes or fewer have no record.
    const int present = stored.size() > 8 ? static_cast<int>((stored.size() - 8 + 27) / 28) : 0;
    EXPECT_LE(track.GetSize(), present + kMaxMissingAnimationRecords);
    // Stricter than the bound above: the size is exactly the stored count, cut to the limit, with
    // negative counts giving 0.
    EXPECT_EQ(track.GetSize(), std::clamp(r.storedCount, 0, present + kMaxMissingAnimationRecords));
  }
}

TEST_F(AnimationFileTest, SaveThenLoadReproducesEveryBit) {
  std::mt19937 rng(99);
  KeyframeArray track;
  for (int i = 0; i < 40; ++i) {
    Keyframe k;
    // Fills the keyframe as seven consecutive floats starting at theta, the 28 bytes of a stored
    // record. Adding or reordering fields in Keyframe affects this loop.
    float* fields = &k.theta;
    for (int f = 0; f < 7; ++f) fields[f] = FromBits(static_cast<uint32_t>(rng()));
    track.Add(k);
  }
  ASSERT_TRUE(SaveAnimationFile(Path("r.ani").c_str(), track, 123456));
  KeyframeArray loaded;
  int frames = 0;
  const AnimationLoadResult r = LoadAnimationFile(Path("r.ani").c_str(), &loaded, &frames);
  EXPECT_EQ(r.status, AnimationLoadStatus::Loaded);
  EXPECT_EQ(frames, 123456);
  ASSERT_EQ(loaded.GetSize(), track.GetSize());
  for (int i = 0; i < track.GetSize(); ++i) {
    // Compares bytes rather than floats because random bit patterns can be NaN.
    EXPECT_EQ(std::memcmp(&loaded.ElementAt(i), &track.ElementAt(i), sizeof(Keyframe)), 0) << i;
  }
}

TEST_F(AnimationFileTest, SavingOverAnExistingFileReplacesIt) {
  // The old file is longer than the 8 bytes saved over it, so a leftover tail would show in the
  // size.
  WriteFile(Path("a.ani"), Bytes(100, 0x55));
  KeyframeArray track;
  ASSERT_TRUE(SaveAnimationFile(Path("a.ani").c_str(), track, 30));
  EXPECT_EQ(ReadFile(Path("a.ani")).size(), 8u);
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(AnimationFileTest, SaveIntoAMissingDirectoryCannotOpen) {
  KeyframeArray track;
  // Starts as Saved, so the CannotOpen checked below must have been set by the call.
  AnimationSaveStatus status = AnimationSaveStatus::Saved;
  EXPECT_FALSE(SaveAnimationFile(Path("missing/a.ani").c_str(), track, 30, &status));
  EXPECT_EQ(status, AnimationSaveStatus::CannotOpen);
  EXPECT_FALSE(SaveAnimationFile(m_dir.string().c_str(), track, 30, &status));  // a directory
  EXPECT_EQ(status, AnimationSaveStatus::CannotOpen);
}

TEST_F(AnimationFileTest, FailedWriteLeavesThePreviousFileIntact) {
  const Bytes previous = {1, 2, 3};
  WriteFile(Path("a.ani"), previous);
  KeyframeArray track;
  for (int i = 0; i < 10; ++i) track.Add(Keyframe{});
  // Let no file grow beyond 16 bytes (this works for root too), so the
  // 288-byte save fails in the middle of its write.
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored the
  // write returns an error instead, which is the failure wanted here.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  AnimationSaveStatus status = AnimationSaveStatus::Saved;
  // The result is kept and checked only after the limit and the signal handler are restored,
  // because the limit applies to every file the process writes, including redirected test output.
  const bool saved = SaveAnimationFile(Path("a.ani").c_str(), track, 30, &status);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(status, AnimationSaveStatus::WriteFailed);
  // The old content surviving a failed write means the new bytes must not go straight into the
  // target file.
  EXPECT_EQ(ReadFile(Path("a.ani")), previous);
  EXPECT_EQ(FilesInDir(), 1);  // the temporary file is gone
}

// Unlike an empty file, which loads and clears the track, a path that can't be opened must leave
// both the keyframes and the frame count as they were.
TEST_F(AnimationFileTest, LoadOfAMissingFileOrADirectoryChangesNothing) {
  KeyframeArray track;
  track.Add(Keyframe{});
  int frames = 30;
  for (const std::string& path : {Path("none.ani"), m_dir.string()}) {
    SCOPED_TRACE(path);
    const AnimationLoadResult r = LoadAnimationFile(path.c_str(), &track, &frames);
    EXPECT_EQ(r.status, AnimationLoadStatus::CannotOpen);
    EXPECT_EQ(track.GetSize(), 1);
    EXPECT_EQ(frames, 30);
  }
}

}  // namespace
