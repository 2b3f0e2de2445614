// The animation file (.ani): a keyframe track and its frame count.
//
// Content: int32 keyframe count n, int32 frame count, then n 28-byte keyframe
// records, all little-endian. It is stored with text-mode line ends: every
// content byte 0x0A is written as 0x0D 0x0A, and on reading 0x0D 0x0A gives
// 0x0A while any other byte (a lone 0x0D too) reads as itself. We do the
// translation ourselves so files are the same on every platform.
// Held by tests/camera/animation_file_test.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "camera/keyframe.h"

// A count larger than the file can hold is cut to the records the file holds
// (whole or partial) plus this many all-zero records, so a truncated track
// still gets its zero records while a hostile count cannot allocate more
// than the file's size plus 28 KiB.
inline constexpr int kMaxMissingAnimationRecords = 1024;

enum class AnimationSaveStatus {
  Saved,
  CannotOpen,   // the handler shows "Error Saving Animation"
  WriteFailed,  // opened, but a write, flush, close or the final rename failed
};

enum class AnimationLoadStatus {
  Loaded,       // short or damaged content is read as zeros, not an error
  CannotOpen,   // the handler shows "Error Loading Animation"
  OutOfMemory,  // the keyframes did not fit in memory; the track is left empty
};

struct AnimationLoadResult {
  AnimationLoadStatus status = AnimationLoadStatus::CannotOpen;
  int storedCount = 0;        // the count as read; 0 when not read whole
  bool frameCountRead = false;
  bool countLimited = false;  // fewer keyframes appended than storedCount
};

// The content bytes, before the line-end translation.
std::vector<unsigned char> EncodeAnimationContent(const KeyframeArray& keyframes,
                                                  int frames);
// Content -> stored bytes and back.
std::vector<unsigned char> EncodeLineEnds(const std::vector<unsigned char>& content);
std::vector<unsigned char> DecodeLineEnds(const unsigned char* stored, size_t size);

// Writes through AtomicFileWriter, so a failed save leaves the previous file
// as it was. Returns true when saved; otherwise *reason names the file and why.
bool SaveAnimationFile(const char* path, const KeyframeArray& keyframes, int frames,
                       AnimationSaveStatus* status = nullptr, std::string* reason = nullptr);

// Replaces *keyframes with the file's track. *frames is set only when the
// frame count was read whole. When the file cannot be opened nothing changes.
AnimationLoadResult LoadAnimationFile(const char* path, KeyframeArray* keyframes,
                                      int* frames);

// The same reader over stored bytes in memory (the fuzzing entry point).
AnimationLoadResult ReadAnimationFromMemory(const unsigned char* stored, size_t size,
                                            KeyframeArray* keyframes, int* frames);
