// Asking the kernel to back a large, not yet touched buffer with huge pages:
// the first writes into a cube texture, a cross or an encoder's scratch then
// fault in 2 MB at a time instead of 4 KB, which takes a large share of a big
// load's time otherwise. Only a hint: without transparent huge pages (or off
// Linux) nothing changes. Held by tests/core/huge_pages_test.cpp.
#pragma once

#include <cstddef>

// Buffers below this are left to the ordinary pages.
inline constexpr std::size_t kHugePageHintBytes = std::size_t{8} << 20;

// Advises the whole 2 MB pages inside [p, p + bytes); returns the bytes
// advised (0 for a small buffer or where the hint is not available).
std::size_t AdviseHugePages(void* p, std::size_t bytes);
