// Cross test picture; deterministic, so benchmarks and tests see the same data.
#include "image/cross_pattern.h"

#include <cstdint>

#include "image/float_image.h"

namespace {

struct Tint {
  float r, g, b;
};

// Face tints in cell order (1, 0), (0, 1), (1, 1), (2, 1), (1, 2), (1, 3).
constexpr Tint kTints[6] = {{0.6f, 0.8f, 1.4f}, {1.0f, 0.45f, 0.3f}, {0.35f, 0.9f, 0.4f},
                            {0.9f, 0.85f, 0.2f}, {0.5f, 0.3f, 0.8f}, {0.25f, 0.2f, 0.15f}};

int FaceIndex(int column, int row) {
  if (row == 0 && column == 1) return 0;
  if (row == 1) return 1 + column;
  if (row == 2 && column == 1) return 4;
  if (row == 3 && column == 1) return 5;
  return -1;
}

// A small integer hash; the noise keeps scanlines from being all runs, as in
// a photographed environment.
float Noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

}  // namespace

bool IsCrossFaceCell(int column, int row) { return column >= 0 && column < 3 && FaceIndex(column, row) >= 0; }

void MakeCrossPattern(FloatImage& image, int faceSize) {
  image.Allocate(3 * faceSize, 4 * faceSize);
  if (!image.m_rows) return;
  const float inverse = 1.0f / static_cast<float>(faceSize);
  for (int y = 0; y < image.m_height; ++y) {
    float* p = image.m_rows[y];
    for (int x = 0; x < image.m_width; ++x, p += 3) {
      const int face = FaceIndex(x / faceSize, y / faceSize);
      if (face < 0) {
        p[0] = p[1] = p[2] = 0.0f;
        continue;
      }
      const int u = x % faceSize, v = y % faceSize;
      // Vertical gradient, a wide horizontal band, and noise of a few percent.
      float level = 0.25f + 0.75f * static_cast<float>(faceSize - v) * inverse;
      if ((u * 8 / faceSize) % 2 == 0) level *= 0.8f;
      level *= 0.97f + 0.06f * Noise(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      // The corner square marks the face's top-left.
      if (u < faceSize / 4 && v < faceSize / 4) level = 4.0f;
      p[0] = kTints[face].r * level;
      p[1] = kTints[face].g * level;
      p[2] = kTints[face].b * level;
    }
  }
  // The sun: a bright disc in the middle of the top face, kept inside it.
  const int cx = faceSize + faceSize / 2, cy = faceSize / 2, radius = faceSize / 16 + 1;
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (y < 0 || y >= faceSize || x < faceSize || x >= 2 * faceSize) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      float* p = image.Pixel(y, x);
      p[0] = 900.0f;
      p[1] = 850.0f;
      p[2] = 700.0f;
    }
  }
}
