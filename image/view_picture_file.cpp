// PNG (ISO/IEC 15948: signature, IHDR, one IDAT of zlib data, IEND, each
// chunk with its CRC-32) of the view, and the view written as PNG or BMP
// through AtomicFileWriter.
#include "image/view_picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "image/atomic_file_writer.h"
#include "image/byte_image.h"

namespace {

// Appends the most significant byte first, the byte order PNG uses for its integers: 258 goes out
// as 00 00 01 02.
void PutBigEndian(std::vector<BYTE>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(v >> shift));
}

void PutChunk(std::vector<BYTE>& out, const char type[4], const std::vector<BYTE>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, so the CRC leaves the length out. It is an index, not a
  // pointer, because the inserts below may reallocate the buffer.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

// Top row first, red-green-blue: the order of PNG scanlines.
std::vector<BYTE> TopDownRgb(const ByteImage& image) {
  // Both sizes must be positive and the row table set; SaveViewPicture checks this before calling.
  const int w = image.m_width, h = image.m_height;
  std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so output row 0 of a 3-row image comes from m_rows[2].
    const BYTE* src = image.m_rows[h - 1 - y];
    BYTE* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return rgb;
}

}  // namespace

ViewPictureFormat ViewPictureFormatOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory, so "shots.png/view" has no extension. A
  // name ending in a dot yields an empty extension and also falls through to Unknown.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ViewPictureFormat::Unknown;
  std::string ext = path.substr(dot + 1);
  // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes above
  // 127 would be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "png") return ViewPictureFormat::Png;
  if (ext == "bmp") return ViewPictureFormat::Bmp;
  return ViewPictureFormat::Unknown;
}

std::vector<BYTE> EncodePng(const std::vector<BYTE>& rgb, int width, int height) {
  // The sign tests come first because a negative size cast to size_t would become huge. The exact
  // length match keeps each row copy below in bounds: 2 × 2 pixels need 12 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
  // Each scanline starts with its filter type, 0 (none).
  std::vector<BYTE> raw;
  // One filter byte plus the pixels per row: 2 × 2 pixels give 2 * (1 + 6) = 14 bytes.
  raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const BYTE* row = &rgb[static_cast<size_t>(y) * width * 3];
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
  }
  // compressBound gives the worst-case size; compress2 then overwrites packedSize with the length
  // actually used, and the resize trims to it.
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

std::string SaveViewPicture(const std::string& path, const ByteImage& image) {
  const ViewPictureFormat format = ViewPictureFormatOf(path);
  if (format == ViewPictureFormat::Unknown) return path + ": the name must end in .png or .bmp";
  // Must precede TopDownRgb, which reads the rows without checking them.
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) return path + ": no picture to write";
  std::string error;
  if (format == ViewPictureFormat::Bmp) return image.SaveBmp(path.c_str(), &error) == 1 ? "" : error;
  // The whole PNG is built in memory before the path is touched, so an encoding failure leaves an
  // existing file alone.
  const std::vector<BYTE> bytes = EncodePng(TopDownRgb(image), image.m_width, image.m_height);
  if (bytes.empty()) return path + ": the picture could not be encoded";
  return WriteFileAtomically(path, bytes.data(), bytes.size(), &error) ? "" : error;
}
