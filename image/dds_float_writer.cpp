// DX10 DDS float cube writer; conventions in dds_float_writer.h.
#include "image/dds_float_writer.h"

#include <cstdint>
#include <cstring>

#include "image/atomic_file_writer.h"
#include "image/ibl_specular.h"

namespace {

// Shifting out the low byte first fixes the file's byte order whatever the host's: 124 becomes 7C
// 00 00 00.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool WriteDdsFloatCube(AtomicFileWriter& file, IblTexelFormat format, const std::vector<IblImage>& levels,
                       std::string& error) {
  // The empty test must come first, since the others read levels[0]. A refusal here leaves the
  // file untouched. Only the first level's face count is tested; the caller must pass the further
  // levels with the same six faces, in descending size.
  if (levels.empty() || levels[0].faces != kIblFaceCount || IblTexelChannels(format) != 4) {
    error = "not a cube of RGBA texels";
    return false;
  }
  const std::uint32_t size = static_cast<std::uint32_t>(levels[0].size);
  std::vector<std::uint8_t> h = {'D', 'D', 'S', ' '};
  Put32(h, 124);  // dwSize
  // CAPS | HEIGHT | WIDTH | PITCH | PIXELFORMAT | MIPMAPCOUNT
  Put32(h, 0x1u | 0x2u | 0x4u | 0x8u | 0x1000u | 0x20000u);
  Put32(h, size);                                                          // dwHeight
  Put32(h, size);                                                          // dwWidth
  // Bytes in one row of the top level: 256 texels of 16 bytes give 4096.
  Put32(h, size * static_cast<std::uint32_t>(IblTexelBytes(format)));      // dwPitchOrLinearSize
  Put32(h, 0);                                                             // dwDepth
  Put32(h, static_cast<std::uint32_t>(levels.size()));                     // dwMipMapCount
  for (int i = 0; i < 11; ++i) Put32(h, 0);                                // dwReserved1
  Put32(h, 32);                                                            // ddspf.dwSize
  Put32(h, 0x4u);                                                          // ddspf.dwFlags: FOURCC
  // 'D' goes into the lowest byte, so that Put32 writes the four characters in reading order.
  Put32(h, 'D' | ('X' << 8) | ('1' << 16) | (static_cast<std::uint32_t>('0') << 24));  // ddspf.dwFourCC
  for (int i = 0; i < 5; ++i) Put32(h, 0);                                 // bit count and masks
  Put32(h, 0x1000u | 0x8u | 0x400000u);  // dwCaps: TEXTURE | COMPLEX | MIPMAP
  Put32(h, 0x200u | 0xFC00u);            // dwCaps2: CUBEMAP and all six faces
  Put32(h, 0);                           // dwCaps3
  Put32(h, 0);                           // dwCaps4
  Put32(h, 0);                           // dwReserved2
  Put32(h, IblDxgiFormat(format));       // dxgiFormat
  Put32(h, 3);                           // resourceDimension: TEXTURE2D
  Put32(h, 0x4u);                        // miscFlag: TEXTURECUBE
  Put32(h, 1);                           // arraySize: one cube
  Put32(h, 0);                           // miscFlags2: alpha mode unknown

  // By now h holds 148 bytes: the magic, 31 header fields and 5 DX10 fields, 4 bytes each. Readers
  // find the texels by offset, so one field more or less would shift the whole picture.
  file.Write(h.data(), h.size());
  std::vector<std::uint8_t> bytes;
  // Faces outside, levels inside: each face's chain must be complete before the next face starts.
  // The buffer is shared by all rounds and written whole each time.
  for (int face = 0; face < kIblFaceCount; ++face) {
    for (const IblImage& level : levels) {
      IblEncodeFace(format, level, face, bytes);
      file.Write(bytes.data(), bytes.size());
    }
  }
  // The results of the single writes are not looked at; this one query answers for them all, so it
  // has to follow the last write.
  if (file.Failed()) {
    error = std::strerror(file.ErrorNumber());
    return false;
  }
  return true;
}

bool WriteDdsFloatCube(const std::string& path, IblTexelFormat format, const std::vector<IblImage>& levels,
                       std::string& error) {
  // The lambda's error is the same string WriteFileThrough receives, so a refusal of the levels
  // reaches the caller too.
  return WriteFileThrough(
      path, [&](AtomicFileWriter& file) { return WriteDdsFloatCube(file, format, levels, error); }, error);
}
