// PFM and PPM writers (netpbm formats).
#include "tools/portable_maps.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

int Finish(std::FILE* file, bool ok) {
  if (std::fclose(file) != 0) ok = false;
  return ok ? 1 : 0;
}

}  // namespace

int WritePfm(const FloatImage& image, const char* path) {
  if (!image.m_rows) return 0;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  bool ok = std::fprintf(file, "PF\n%d %d\n-1.0\n", image.m_width, image.m_height) > 0;
  const std::size_t count = 3 * static_cast<std::size_t>(image.m_width);
  std::vector<unsigned char> row(4 * count);
  for (int y = image.m_height - 1; y >= 0 && ok; --y) {
    const float* in = image.m_rows[y];
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(in[i]);
      for (int b = 0; b < 4; ++b) row[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return Finish(file, ok);
}

int WritePpm(const ByteImage& image, const char* path) {
  if (!image.m_rows) return 0;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  bool ok = std::fprintf(file, "P6\n%d %d\n255\n", image.m_width, image.m_height) > 0;
  std::vector<unsigned char> row(3 * static_cast<std::size_t>(image.m_width));
  for (int y = image.m_height - 1; y >= 0 && ok; --y) {
    const BYTE* in = image.m_rows[y];
    for (int x = 0; x < image.m_width; ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return Finish(file, ok);
}
