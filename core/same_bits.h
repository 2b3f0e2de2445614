// Bit-for-bit equality of plain values: what "unchanged" means for the
// caches of the view (a NaN equals the same NaN, 0.0 and -0.0 differ), where
// the ordinary == would call a NaN camera changed at every tick or two
// different zeros the same. Held by tests/core/same_bits_test.cpp.
#pragma once

#include <cstring>
#include <type_traits>

template <typename T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
