// Fuzzes ByteImage::LoadBmp. It reads from a path, so each input goes into a
// per-process temporary file (in memory under /dev/shm where there is one).
// A success must give a full image; a failure an untouched or empty one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/byte_image.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/skyvue-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
  }();
  return path;
}

struct RemoveAtExit {
  ~RemoveAtExit() { std::remove(InputPath().c_str()); }
} g_removeAtExit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  ByteImage image;
  if (image.LoadBmp(InputPath().c_str()) == 1) {
    if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) std::abort();
    if (image.m_stride < 3 * image.m_width || image.m_stride % 4 != 0) std::abort();
    volatile BYTE last = image.m_rows[image.m_height - 1][3 * image.m_width - 1];
    (void)last;
  } else if (image.m_rows) {
    std::abort();
  }
  return 0;
}
