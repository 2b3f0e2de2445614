// A read-only view of a 24-bit picture: 3 bytes a pixel (blue, green, red),
// rows `stride` bytes apart from `bits` on, row 0 first, all in one block.
// `bits` is null for an empty picture. ByteImage hands its pixels out so.
#pragma once

#include <cstdint>

struct BgrPixels {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};
