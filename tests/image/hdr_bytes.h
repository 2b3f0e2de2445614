// Builds Radiance file bytes in tests, one field at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/byte_stream.h"

class HdrBytes {
 public:
  HdrBytes& Text(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
  }
  HdrBytes& Bytes(std::initializer_list<int> values) {
    for (int v : values) m_bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  HdrBytes& Repeat(std::initializer_list<int> values, int times) {
    for (int i = 0; i < times; ++i) Bytes(values);
    return *this;
  }
  // The usual header: signature, format, empty line.
  HdrBytes& StandardHeader() { return Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n"); }

  const std::vector<std::uint8_t>& Data() const { return m_bytes; }
  std::size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// A stream over the fixture's bytes (which must outlive it).
inline void OpenOver(ByteStream& stream, const HdrBytes& bytes) { stream.OpenMemory(bytes.Data().data(), bytes.Size()); }
