// The keyframe track's growable array.
#include "camera/keyframe.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps the track in one vector addressed by int. Element access and range removal test their
// arguments first and end the process through IndexFault, so a bad index stops there instead of
// reaching memory outside the vector.
[[noreturn]] void IndexFault(const char* what, int index, int count, int size) {
  std::fprintf(stderr, "KeyframeArray::%s: index %d count %d outside size %d\n",
               what, index, count, size);
  std::abort();
}

}  // namespace

int KeyframeArray::Add(const Keyframe& keyframe) {
  m_items.push_back(keyframe);
  return GetSize() - 1;
}

Keyframe& KeyframeArray::ElementAt(int index) {
  if (index < 0 || index >= GetSize()) IndexFault("ElementAt", index, 1, GetSize());
  return m_items[static_cast<size_t>(index)];
}

const Keyframe& KeyframeArray::ElementAt(int index) const {
  if (index < 0 || index >= GetSize()) IndexFault("ElementAt", index, 1, GetSize());
  return m_items[static_cast<size_t>(index)];
}

void KeyframeArray::RemoveAt(int index, int count) {
  // Comparing count with GetSize() - index avoids the overflow index + count could cause. An index
  // equal to the size passes with count 0 and removes nothing.
  if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index) {
    IndexFault("RemoveAt", index, count, GetSize());
  }
  const auto first = m_items.begin() + index;
  m_items.erase(first, first + count);
}

void KeyframeArray::RemoveAll() {
  m_items.clear();
  m_items.shrink_to_fit();
}

void KeyframeArray::Reserve(int count) {
  if (count > 0) m_items.reserve(static_cast<size_t>(count));
}
