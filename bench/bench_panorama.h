// The 4096 × 2048 panorama the software-view benchmarks render from: a
// deterministic picture with detail everywhere, so no sample is cheaper than
// another. Built once and kept for the run.
#pragma once

#include "image/byte_image.h"

inline const ByteImage& BenchPanorama() {
  static ByteImage* image = [] {
    auto* p = new ByteImage;
    p->Allocate(4096, 2048);
    for (int y = 0; y < p->m_height; ++y) {
      BYTE* row = p->m_rows[y];
      for (int x = 0; x < p->m_width; ++x) {
        row[3 * x + 0] = static_cast<BYTE>(x ^ y);
        row[3 * x + 1] = static_cast<BYTE>(x + 3 * y);
        row[3 * x + 2] = static_cast<BYTE>((x * y) >> 4);
      }
    }
    return p;
  }();
  return *image;
}
