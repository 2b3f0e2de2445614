// PNG (ISO/IEC 15948: signature, IHDR, one IDAT of zlib data, IEND, each
// chunk with its CRC-32) and BMP encoding of the view, written through
// AtomicFileWriter.
#include "image/view_picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/atomic_file_writer.h"
#include "image/byte_image.h"

namespace {

void PutBigEndian(std::vector<BYTE>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(v >> shift));
}

void PutChunk(std::vector<BYTE>& out, const char type[4], const std::vector<BYTE>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

std::vector<BYTE> EncodeBmp(const std::vector<BYTE>& rgb, int width, int height) {
  ByteImage image;
  image.Allocate(width, height);
  if (!image.m_rows) return {};
  for (int y = 0; y < height; ++y) {
    // DIB rows run bottom-up, blue-green-red.
    BYTE* row = image.m_rows[0] + static_cast<ptrdiff_t>(height - 1 - y) * image.m_stride;
    const BYTE* src = &rgb[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
  }
  std::vector<BYTE> out;
  FILE* memory = nullptr;
  char* buffer = nullptr;
  size_t size = 0;
  memory = open_memstream(&buffer, &size);
  if (!memory) return {};
  const bool ok = WriteBmpHeaders(image.m_header, memory) &&
                  std::fwrite(image.Bits(), 1, static_cast<size_t>(image.m_stride) * height, memory) ==
                      static_cast<size_t>(image.m_stride) * height;
  std::fclose(memory);
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

ViewPictureFormat ViewPictureFormatOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ViewPictureFormat::Unknown;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "png") return ViewPictureFormat::Png;
  if (ext == "bmp") return ViewPictureFormat::Bmp;
  return ViewPictureFormat::Unknown;
}

std::vector<BYTE> EncodePng(const std::vector<BYTE>& rgb, int width, int height) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
  // Each scanline starts with its filter type, 0 (none).
  std::vector<BYTE> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const BYTE* row = &rgb[static_cast<size_t>(y) * width * 3];
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<BYTE> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<BYTE> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.push_back(8);  // bits per channel
  header.push_back(2);  // colour type: RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering (every row uses none)
  header.push_back(0);  // not interlaced
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

std::string SaveViewPicture(const std::string& path, const std::vector<BYTE>& rgb, int width, int height) {
  std::vector<BYTE> bytes;
  switch (ViewPictureFormatOf(path)) {
    case ViewPictureFormat::Png:
      bytes = EncodePng(rgb, width, height);
      break;
    case ViewPictureFormat::Bmp:
      bytes = EncodeBmp(rgb, width, height);
      break;
    case ViewPictureFormat::Unknown:
      return "the name must end in .png or .bmp";
  }
  if (bytes.empty()) return "the picture could not be encoded";
  AtomicFileWriter file(path);
  if (file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit()) return "";
  return std::strerror(file.ErrorNumber());
}
