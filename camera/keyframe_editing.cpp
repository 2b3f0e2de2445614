// Keyframe editor rules.
#include "camera/keyframe_editing.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

// Applies the editor's actions to a track and a 0-based current index, both held by the caller, so
// nothing is remembered here between calls. Typed and displayed numbers are 1-based: KeyframeSet
// subtracts one and KeyframeNumberText adds it back.
Keyframe CaptureKeyframe(float theta, float phi, const Vec3& up, float fovX, float fovY) {
  Keyframe k;
  k.theta = theta;
  k.phi = phi;
  k.up = up;
  k.fovX = fovX;
  k.fovY = fovY;
  return k;
}

void KeyframeAdd(KeyframeArray& track, int& current, const Keyframe& camera) {
  current = track.Add(camera);
}

bool KeyframeSet(KeyframeArray& track, int& current, const char* boxText, const Keyframe& camera) {
  if (track.GetSize() == 0) return false;
  const int n = ParseKeyframeNumber(boxText);
  // Empty or non-numeric text parses as 0 and leaves current alone, as does a number past the end.
  // With 5 keyframes, "3" selects index 2, while "9" overwrites the keyframe already current.
  if (n >= 1 && n <= track.GetSize()) current = n - 1;
  current = std::clamp(current, 0, track.GetSize() - 1);  // kept valid already; never trusted
  track.ElementAt(current) = camera;
  return true;
}

bool KeyframeDelete(KeyframeArray& track, int& current) {
  if (track.GetSize() == 0) return false;
  current = std::clamp(current, 0, track.GetSize() - 1);
  track.RemoveAt(current);
  // The same index now names the successor. Deleting index 2 of 3 leaves size 2, so current drops
  // to 1.
  if (current >= track.GetSize()) --current;
  return true;
}

bool KeyframeNext(const KeyframeArray& track, int& current) {
  if (current + 1 >= track.GetSize()) return false;
  ++current;
  return true;
}

bool KeyframePrev(int& current) {
  if (current <= 0) return false;
  --current;
  return true;
}

const Keyframe* CurrentKeyframe(const KeyframeArray& track, int current) {
  if (current < 0 || current >= track.GetSize()) return nullptr;
  return &track.ElementAt(current);
}

int ParseKeyframeNumber(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  while (std::isdigit(static_cast<unsigned char>(*text))) {
    // Accumulation stops once value reaches INT_MAX + 1, so it never exceeds 21474836479 and
    // cannot overflow; later digits are only skipped.
    if (value < static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - '0');
    ++text;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string KeyframeCountLabel(const KeyframeArray& track) {
  char text[32];
  std::snprintf(text, sizeof text, "/ %d", track.GetSize());
  return text;
}

std::string KeyframeNumberText(int current) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", current + 1);
  return text;
}
