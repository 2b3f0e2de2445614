// The keyframe editor's rules, for the main window's buttons: which keyframe
// becomes current and what the count label and number box show.
//
// Conventions: `current` is 0-based; whenever the track is not empty
// 0 <= current < size; deleting the only keyframe leaves -1. The number box
// shows current + 1. Held by tests/camera/keyframe_editing_test.cpp.
#pragma once

#include <string>

#include "camera/keyframe.h"

// The camera captured into a keyframe.
Keyframe CaptureKeyframe(float theta, float phi, const Vec3& up, float fovX, float fovY);

// "Add": appends the camera and makes it current.
void KeyframeAdd(KeyframeArray& track, int& current, const Keyframe& camera);

// "Set": with a number n in 1 .. size typed in the box, keyframe n becomes
// current; then the current keyframe is overwritten with the camera. False
// (nothing done) for an empty track.
bool KeyframeSet(KeyframeArray& track, int& current, const char* boxText, const Keyframe& camera);

// "Delete": removes the current keyframe; when it was the last one its
// predecessor becomes current. False (nothing done) for an empty track; on
// true the window updates the display and applies the current keyframe.
bool KeyframeDelete(KeyframeArray& track, int& current);

// "Next" and "Prev", without wrapping around; false when nothing moves.
bool KeyframeNext(const KeyframeArray& track, int& current);
bool KeyframePrev(int& current);

// The current keyframe, or nullptr when the track is empty (or current is
// outside it), for applying it to the camera.
const Keyframe* CurrentKeyframe(const KeyframeArray& track, int current);

// The integer at the start of the text as atoi reads it (blanks, a sign,
// digits; anything else gives 0); out-of-range values saturate.
int ParseKeyframeNumber(const char* text);

// "/ %d" of the count, and "%d" of current + 1.
std::string KeyframeCountLabel(const KeyframeArray& track);
std::string KeyframeNumberText(int current);
