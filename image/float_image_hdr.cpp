// FloatImage::LoadHdr: header, resolution line, then one scanline per row in
// file order. Sizes are checked against overflow and against what the rest of
// the file can hold before anything is allocated; see
// tests/image/float_image_hdr_test.cpp.
#include <climits>
#include <cstdint>

#include "image/byte_stream.h"
#include "image/color.h"
#include "image/float_image.h"
#include "image/hdr_read_status.h"
#include "image/header.h"
#include "image/resolu.h"

namespace {

// Fewest bytes that can code a scanline of `length` pixels: one pixel and the
// repeat markers (base-256 digits of the repeat count) of the old form. No
// other form is shorter.
long long MinScanlineBytes(int length) {
  long long bytes = 4;
  for (std::uint32_t repeat = static_cast<std::uint32_t>(length) - 1; repeat != 0; repeat >>= 8) bytes += 4;
  return bytes;
}

// Run-length coding packs at most 127 pixels into 2 bytes a component (about
// 16 pixels a byte) and single repeat markers 255 pixels into 4 bytes. Files
// that claim far more pixels than their size allows are refused before
// gigabytes are allocated for a few bytes of stacked repeat markers.
constexpr long long kMaxPixelsPerFileByte = 1024;

const char* CheckSize(int length, int count, long long remaining) {
  const long long pixels = static_cast<long long>(length) * count;
  if (pixels > INT_MAX) return "image size overflows";
  if (remaining < 0) return nullptr;
  if (count > remaining / MinScanlineBytes(length)) return "declared size larger than the file can hold";
  if (pixels > remaining * kMaxPixelsPerFileByte) return "declared size larger than the file can hold";
  return nullptr;
}

}  // namespace

int FloatImage::LoadHdr(const char* path) {
  ByteStream stream;
  if (!stream.OpenFile(path)) return 0;
  return ReadHdr(stream);
}

int FloatImage::LoadHdrFromMemory(const void* data, std::size_t size) {
  ByteStream stream;
  stream.OpenMemory(data, size);
  return ReadHdr(stream);
}

bool ReadHdrPreamble(ByteStream& stream, HdrReadStatus& status) {
  status = HdrReadStatus{};
  ReadHeader(stream);
  int length = 0, count = 0;
  const int flags = ReadResolution(stream, length, count);
  if (flags < 0) {
    status.failure = "no valid resolution line";
    return false;
  }
  status.flags = flags;
  status.length = length;
  status.count = count;
  if (const char* failure = CheckSize(length, count, stream.Remaining())) {
    status.failure = failure;
    return false;
  }
  return true;
}

int FloatImage::ReadHdr(ByteStream& stream, HdrReadStatus* status) {
  HdrReadStatus local;
  HdrReadStatus& result = status ? *status : local;
  if (!ReadHdrPreamble(stream, result)) {
    Free();
    return 0;
  }
  const int length = result.length, count = result.count;
  Allocate(length, count);
  if (!m_rows) {
    result.failure = "out of memory";
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    if (ReadScanline(m_rows[i], length, stream) != 0) {
      Free();
      result.failure = "damaged or truncated pixel data";
      return 0;
    }
  }
  return result.flags == kStandardOrientation ? 1 : 2;
}
