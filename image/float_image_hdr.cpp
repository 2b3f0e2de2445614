// FloatImage::LoadHdr: header, resolution line, then one scanline per row in
// file order. Sizes are checked against overflow and against the fewest bytes
// the rest of the file needs before anything is allocated; see
// tests/image/float_image_hdr_test.cpp.
#include <climits>
#include <cstdint>
#include <string>

#include "image/byte_stream.h"
#include "image/color.h"
#include "image/float_image.h"
#include "image/hdr_read_status.h"
#include "image/picture_allocation.h"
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

// A header longer than this is not a Radiance header: endless input (a stream
// of zero bytes) is refused at once instead of being read to its end.
constexpr long long kMaxHeaderBytes = 1 << 20;

// Only a true lower bound on the bytes a file needs, so that no file that
// decodes is refused; hostile sizes are kept harmless by the bound on the
// allocation itself (picture_allocation.h).
const char* CheckSize(int length, int count, long long remaining) {
  const long long pixels = static_cast<long long>(length) * count;
  if (pixels > INT_MAX) return "image size overflows";
  if (remaining < 0) return nullptr;
  if (count > remaining / MinScanlineBytes(length)) return "declared size larger than the file can hold";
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
  if (ReadHeader(stream, kMaxHeaderBytes) != 0 && !stream.AtEof()) {
    status.failure = "no Radiance header (no empty line in its first megabyte)";
    return false;
  }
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
  std::string allocationFailure;
  if (!AllocatePicture(*this, length, count, allocationFailure)) {
    // The reason must outlive this call; the ceiling depends on the machine only.
    static thread_local std::string reason;
    reason = allocationFailure;
    result.failure = reason.c_str();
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
