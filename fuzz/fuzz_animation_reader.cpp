// Fuzzes the animation file reader through its in-memory seam
// (ReadAnimationFromMemory shares ReadTrack and the line-end reader with
// LoadAnimationFile). Besides the sanitizers, the track must equal the one a
// plain model gives: DecodeLineEnds over the whole input, little-endian
// header, records cut at the file's size plus the missing-record allowance,
// short records zero-filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/animation_file.h"

namespace {

std::int32_t Int32At(const std::vector<unsigned char>& content, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(content[offset + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyframeArray keyframes;
  // A stale track and frame count: the reader must replace the first and set
  // the second only when it read it whole.
  keyframes.Add(Keyframe{1.0f, 2.0f, {3.0f, 4.0f, 5.0f}, 6.0f, 7.0f});
  constexpr int kStaleFrames = -12345;
  int frames = kStaleFrames;
  const AnimationLoadResult result = ReadAnimationFromMemory(data, size, &keyframes, &frames);
  if (result.status != AnimationLoadStatus::Loaded && result.status != AnimationLoadStatus::OutOfMemory) {
    std::abort();
  }

  const std::vector<unsigned char> content = DecodeLineEnds(data, size);
  const std::int32_t count = content.size() >= 4 ? Int32At(content, 0) : 0;
  if (result.storedCount != count) std::abort();
  if (result.frameCountRead != (content.size() >= 8)) std::abort();
  if (frames != (content.size() >= 8 ? Int32At(content, 4) : kStaleFrames)) std::abort();

  const std::size_t present = size > 8 ? (size - 8 + sizeof(Keyframe) - 1) / sizeof(Keyframe) : 0;
  const std::size_t limit = present + kMaxMissingAnimationRecords;
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  const std::size_t expected = wanted < limit ? wanted : limit;
  if (result.countLimited != (wanted > limit)) std::abort();
  if (result.status == AnimationLoadStatus::OutOfMemory) {
    // Only the reservation can fail; the track is then left empty.
    if (keyframes.GetSize() != 0) std::abort();
    return 0;
  }
  if (static_cast<std::size_t>(keyframes.GetSize()) != expected) std::abort();

  for (std::size_t i = 0; i < expected; ++i) {
    unsigned char record[sizeof(Keyframe)] = {};
    const std::size_t offset = 8 + i * sizeof(Keyframe);
    if (offset < content.size()) {
      const std::size_t n = content.size() - offset < sizeof record ? content.size() - offset : sizeof record;
      std::memcpy(record, content.data() + offset, n);
    }
    // Bitwise: NaN payloads and negative zeros must come through unchanged.
    std::uint32_t fields[7];
    for (int f = 0; f < 7; ++f) {
      fields[f] = 0;
      for (int b = 0; b < 4; ++b) fields[f] |= static_cast<std::uint32_t>(record[4 * f + b]) << (8 * b);
    }
    if (std::memcmp(&keyframes.ElementAt(static_cast<int>(i)), fields, sizeof fields) != 0) std::abort();
  }
  return 0;
}
