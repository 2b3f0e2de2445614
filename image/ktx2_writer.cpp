// KTX 2.0 writer; conventions in ktx2_writer.h.
#include "image/ktx2_writer.h"

#include <cstdint>
#include <cstring>

#include "image/atomic_file_writer.h"
#include "image/ibl_specular.h"

namespace {

// Least significant byte first, whatever the host's byte order: 0x00010203 is appended as 03 02 01
// 00.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<std::uint8_t>& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Divides rather than masks because a need not be a power of two: AlignUp(208, 12) is 219 / 12 *
// 12 = 216. A multiple of a stays as it is; a must not be 0.
std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// The basic data format descriptor block (Khronos Data Format 1.3).
std::vector<std::uint8_t> DataFormatDescriptor(IblTexelFormat format) {
  const int channels = IblTexelChannels(format);
  const int bits = format == IblTexelFormat::Rgba32Float ? 32 : 16;
  // Six words of block header plus four words for each sample, so this sum must match the Put32
  // calls below. Four channels give 24 + 64 = 88.
  const std::uint32_t blockSize = 24 + 16 * channels;
  std::vector<std::uint8_t> d;
  // The total counts its own four bytes too, hence 92 for four channels.
  Put32(d, 4 + blockSize);              // dfdTotalSize
  Put32(d, 0);                          // vendorId KHRONOS, descriptorType BASICFORMAT
  Put32(d, 2u | (blockSize << 16));     // versionNumber 1.3, descriptorBlockSize
  Put32(d, 1u | (1u << 8) | (1u << 16));  // colorModel RGBSDA, primaries BT709, transfer LINEAR, flags 0
  Put32(d, 0);                          // texel block 1 x 1 x 1 x 1 (stored minus one)
  Put32(d, static_cast<std::uint32_t>(IblTexelBytes(format)));  // bytesPlane0
  Put32(d, 0);                          // bytesPlane4..7
  // Alpha's channel id is 15, not the next number after blue.
  const std::uint32_t ids[4] = {0, 1, 2, 15};  // R, G, B, A
  for (int c = 0; c < channels; ++c) {
    const std::uint32_t type = ids[c] | 0x80u | 0x40u;  // FLOAT | SIGNED
    // Bit offset, bit length minus one, then the type in the top byte. Blue in a 16-bit format: 32
    // | 15 << 16 | 0xC2 << 24 = 0xC20F0020.
    Put32(d, static_cast<std::uint32_t>(c * bits) | (static_cast<std::uint32_t>(bits - 1) << 16) | (type << 24));
    Put32(d, 0);            // sample position 0, 0, 0, 0
    Put32(d, 0xBF800000u);  // sampleLower -1.0f
    Put32(d, 0x3F800000u);  // sampleUpper 1.0f
  }
  return d;
}

std::vector<std::uint8_t> KeyValueData() {
  static const char kKey[] = "KTXwriter";
  static const char kValue[] = "Skyvue HDR";
  std::vector<std::uint8_t> kv;
  // Leaves out the length field itself and the padding: 10 + 11 = 21 here, while the block grows
  // to 4 + 21 = 25 and is padded to 28.
  const std::uint32_t length = sizeof kKey + sizeof kValue;  // both with their NUL
  Put32(kv, length);
  kv.insert(kv.end(), kKey, kKey + sizeof kKey);
  kv.insert(kv.end(), kValue, kValue + sizeof kValue);
  while (kv.size() % 4) kv.push_back(0);
  return kv;
}

}  // namespace

// Works out every offset before writing anything, since the level index precedes the data it
// points to. Offsets count from the start of the file, so the writer must be at position 0 on
// entry. The face count is taken from level 0 and applied to every level.
bool WriteKtx2(AtomicFileWriter& file, IblTexelFormat format, const std::vector<IblImage>& levels,
               std::string& error) {
  if (levels.empty()) {
    error = "no image";
    return false;
  }
  const std::uint32_t levelCount = static_cast<std::uint32_t>(levels.size());
  const std::uint32_t faces = static_cast<std::uint32_t>(levels[0].faces);
  const std::uint64_t texelBytes = IblTexelBytes(format);
  // Doubling is enough because texel sizes here are even: 6 bytes align to 12, 8 bytes to 8.
  const std::uint64_t alignment = texelBytes % 4 == 0 ? texelBytes : texelBytes * 2;  // lcm(texel, 4)

  const std::vector<std::uint8_t> dfd = DataFormatDescriptor(format);
  const std::vector<std::uint8_t> kvd = KeyValueData();
  // Identifier, nine 32-bit fields, four 32-bit offsets and lengths, two 64-bit fields: 80 bytes.
  // It must follow the Put calls that fill head.
  const std::uint64_t headerBytes = 12 + 9 * 4 + 4 * 4 + 2 * 8;
  const std::uint64_t dfdOffset = headerBytes + 24ull * levelCount;
  const std::uint64_t kvdOffset = dfdOffset + dfd.size();
  std::uint64_t offset = kvdOffset + kvd.size();
  // Level data from the smallest level up.
  std::vector<std::uint64_t> levelOffset(levelCount), levelLength(levelCount);
  // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping.
  for (std::uint32_t k = levelCount; k-- > 0;) {
    offset = AlignUp(offset, alignment);
    levelOffset[k] = offset;
    // Starting from the 64-bit texelBytes keeps the whole product in 64 bits.
    levelLength[k] = texelBytes * levels[k].size * levels[k].size * faces;
    offset += levelLength[k];
  }

  std::vector<std::uint8_t> head = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
  Put32(head, IblVulkanFormat(format));
  Put32(head, format == IblTexelFormat::Rgba32Float ? 4 : 2);  // typeSize
  Put32(head, static_cast<std::uint32_t>(levels[0].size));    // pixelWidth
  Put32(head, static_cast<std::uint32_t>(levels[0].size));    // pixelHeight
  Put32(head, 0);                                              // pixelDepth
  Put32(head, 0);                                              // layerCount: not an array
  Put32(head, faces);                                          // faceCount
  Put32(head, levelCount);                                     // levelCount
  Put32(head, 0);                                              // supercompressionScheme: none
  Put32(head, static_cast<std::uint32_t>(dfdOffset));
  Put32(head, static_cast<std::uint32_t>(dfd.size()));
  Put32(head, static_cast<std::uint32_t>(kvdOffset));
  Put32(head, static_cast<std::uint32_t>(kvd.size()));
  Put64(head, 0);  // sgdByteOffset
  Put64(head, 0);  // sgdByteLength
  // The index runs from the largest level, the reverse of the order of the data.
  for (std::uint32_t k = 0; k < levelCount; ++k) {
    Put64(head, levelOffset[k]);
    Put64(head, levelLength[k]);
    Put64(head, levelLength[k]);  // uncompressedByteLength
  }
  // Same order as dfdOffset and kvdOffset assume; both blocks are multiples of 4 bytes, so no gap
  // is needed between them.
  head.insert(head.end(), dfd.begin(), dfd.end());
  head.insert(head.end(), kvd.begin(), kvd.end());

  file.Write(head.data(), head.size());
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t k = levelCount; k-- > 0;) {
    // Fills the alignment gap. One level of three 16-bit channels has 80 + 24 + 76 + 28 = 208
    // bytes of head, so 8 zeros bring it to 216. Each level must encode to exactly levelLength
    // bytes, or the following gaps come out wrong.
    file.WriteZeros(levelOffset[k] - file.Position());
    for (std::uint32_t f = 0; f < faces; ++f) {
      IblEncodeFace(format, levels[k], static_cast<int>(f), bytes);
      file.Write(bytes.data(), bytes.size());
    }
  }
  // The writes above are not checked one by one; their failure is picked up here.
  if (file.Failed()) {
    error = std::strerror(file.ErrorNumber());
    return false;
  }
  return true;
}

bool WriteKtx2(const std::string& path, IblTexelFormat format, const std::vector<IblImage>& levels,
               std::string& error) {
  return WriteFileThrough(
      path, [&](AtomicFileWriter& file) { return WriteKtx2(file, format, levels, error); }, error);
}
