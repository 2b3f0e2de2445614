// A small test chain for the container writers and little-endian field
// readers written from the containers' public descriptions, not from ours.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "image/ibl_specular.h"
#include "tests/support/whole_file.h"

namespace ibl_test {

// A cube chain of 4, 2, 1 texels (or a single 2-D image) whose every channel
// is distinct and exact in float16: level + face / 8 + (row * size + column)
// / 64 + channel / 256.
inline std::vector<IblImage> TestChain(int faces, int channels, int levels) {
  std::vector<IblImage> chain(levels);
  for (int k = 0; k < levels; ++k) {
    IblImage& l = chain[k];
    l.size = 4 >> k;
    l.faces = faces;
    l.channels = channels;
    l.data.resize(static_cast<std::size_t>(faces) * l.size * l.size * channels);
    for (int f = 0; f < faces; ++f) {
      for (int r = 0; r < l.size; ++r) {
        for (int c = 0; c < l.size; ++c) {
          for (int ch = 0; ch < channels; ++ch) {
            l.Texel(f, c, r)[ch] = k + f / 8.0f + (r * l.size + c) / 64.0f + ch / 256.0f;
          }
        }
      }
    }
  }
  return chain;
}

inline std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-ibl-" + std::to_string(getpid()) + "-" + name)).string();
}

inline std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline std::uint64_t U64(const std::string& b, std::size_t at) {
  return U32(b, at) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}
inline std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
inline float F32(const std::string& b, std::size_t at) {
  const std::uint32_t u = U32(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace ibl_test
