// PFM and PPM writers (netpbm formats).
#include "tools/portable_maps.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/atomic_file_writer.h"
#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

// Writes a float image as PFM and a byte image as PPM, one row at a time through an
// AtomicFileWriter. Both writers refuse an image without rows, let Start open the file and write
// the header, and end in Finish. A failed step clears `ok`, which skips the remaining rows and the
// Commit, and Finish then passes on the writer's own error.
int Finish(AtomicFileWriter& file, bool ok, std::string* error) {
  if (ok && file.Commit()) return 1;
  if (error) *error = file.Error();
  return 0;
}

bool Start(AtomicFileWriter& file, const char* magic, int width, int height, const char* scale) {
  char header[64];
  // The longest header, with two 11-character numbers, is 32 characters, well within the buffer.
  std::snprintf(header, sizeof header, "%s\n%d %d\n%s\n", magic, width, height, scale);
  return file.Open() && file.Write(std::string_view(header));
}

int NoPicture(const char* path, std::string* error) {
  if (error) *error = std::string(path) + ": no picture to write";
  return 0;
}

}  // namespace

int WritePfm(const FloatImage& image, const char* path, std::string* error) {
  // Tested before the writer is created, so an empty image never touches the target path.
  if (!image.m_rows) return NoPicture(path, error);
  AtomicFileWriter file(path);
  bool ok = Start(file, "PF", image.m_width, image.m_height, "-1.0");
  // Counts floats, not bytes: a width of 640 gives 1920 floats and a row of 7680 bytes.
  const std::size_t count = 3 * static_cast<std::size_t>(image.m_width);
  std::vector<unsigned char> row(4 * count);
  for (int y = image.m_height - 1; y >= 0 && ok; --y) {
    const float* in = image.m_rows[y];
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(in[i]);
      // Shifting takes the lowest byte first on any host, as the negative scale promises: 1.0f is
      // 0x3F800000 and is written as 00 00 80 3F.
      for (int b = 0; b < 4; ++b) row[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    ok = file.Write(row.data(), row.size());
  }
  return Finish(file, ok, error);
}

int WritePpm(const ByteImage& image, const char* path, std::string* error) {
  if (!image.m_rows) return NoPicture(path, error);
  AtomicFileWriter file(path);
  bool ok = Start(file, "P6", image.m_width, image.m_height, "255");
  // PPM rows carry no padding: a width of 3 gives 9 bytes, where a DIB row takes 12.
  std::vector<unsigned char> row(3 * static_cast<std::size_t>(image.m_width));
  for (int y = image.m_height - 1; y >= 0 && ok; --y) {
    const BYTE* in = image.m_rows[y];
    for (int x = 0; x < image.m_width; ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
    ok = file.Write(row.data(), row.size());
  }
  return Finish(file, ok, error);
}
