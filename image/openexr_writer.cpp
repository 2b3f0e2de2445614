#include "image/openexr_writer.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Imath/half.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "image/float_image.h"

namespace {

// A temporary file beside the target, so the rename stays on one file system
// and replaces the target in one step; "" when it cannot be made.
std::string MakeTemporary(const std::string& target, std::string& error) {
  const std::size_t slash = target.rfind('/');
  std::string pattern = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".skyvue-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return "";
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  ::close(fd);
  return name.data();
}

}  // namespace

bool WriteOpenExr(const FloatImage& image, const char* path, std::string& error) {
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) {
    error = "empty picture";
    return false;
  }
  const std::string temporary = MakeTemporary(path, error);
  if (temporary.empty()) return false;
  try {
    Imf::Header header(image.m_width, image.m_height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::Channel(Imf::HALF));
    Imf::OutputFile file(temporary.c_str(), header);
    // The library does not convert on output: bands of rows are rounded to
    // half here, one band at a time.
    const int width = image.m_width;
    const int band = std::max(1, std::min(image.m_height, (1 << 20) / width));
    std::vector<half> halves(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(band));
    const std::size_t xStride = 3 * sizeof(half);
    const std::size_t yStride = xStride * static_cast<std::size_t>(width);
    for (int first = 0; first < image.m_height; first += band) {
      const int rows = std::min(band, image.m_height - first);
      for (int r = 0; r < rows; ++r) {
        const float* from = image.m_rows[first + r];
        half* to = halves.data() + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(r);
        for (int i = 0; i < 3 * width; ++i) to[i] = half(from[i]);
      }
      // Pixel (x, y) of the file lies at base + x * xStride + y * yStride.
      char* base = reinterpret_cast<char*>(halves.data()) - static_cast<std::ptrdiff_t>(yStride) * first;
      Imf::FrameBuffer frame;
      int c = 0;
      for (const char* name : {"R", "G", "B"})
        frame.insert(name, Imf::Slice(Imf::HALF, base + sizeof(half) * c++, xStride, yStride));
      file.setFrameBuffer(frame);
      file.writePixels(rows);
    }
  } catch (const std::exception& e) {
    error = e.what();
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path) != 0) {
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
