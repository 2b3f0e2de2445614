// Keyframe: a 28-byte camera snapshot; KeyframeArray: the track of them.
//
// Conventions: seven 32-bit floats theta, phi, up.x, up.y, up.z, fovX, fovY,
// angles in radians; the layout is the record of the animation file.
// Held by tests/camera/keyframe_test.cpp.
#pragma once

#include <type_traits>
#include <vector>

#include "core/vec3.h"

struct Keyframe {
  float theta = 0.0f;  // azimuth
  float phi = 0.0f;    // elevation
  Vec3 up;             // up vector, all zero by default
  float fovX = 0.0f;
  float fovY = 0.0f;
};
static_assert(sizeof(Keyframe) == 28);
static_assert(std::is_trivially_copyable_v<Keyframe>);
static_assert(std::is_standard_layout_v<Keyframe>);

class KeyframeArray {
 public:
  // Appends a copy and returns its index (the new size - 1).
  int Add(const Keyframe& keyframe);
  int GetSize() const { return static_cast<int>(m_items.size()); }
  // 0 <= index < GetSize(); anything else is a programmer error and aborts.
  Keyframe& ElementAt(int index);
  const Keyframe& ElementAt(int index) const;
  // Removes `count` keyframes from `index` on, moving the later ones down;
  // the run must lie inside the array.
  void RemoveAt(int index, int count = 1);
  // Empties the array and releases its storage.
  void RemoveAll();
  // Room for `count` keyframes without reallocation, for loaders.
  void Reserve(int count);

 private:
  std::vector<Keyframe> m_items;
};
