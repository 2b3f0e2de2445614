// Environment pictures from files; see environment_file.h.
#include "image/environment_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/radiance_source.h"

namespace {

// Rows handed to the reader at a time when a picture is read whole, so that
// the progress moves.
constexpr int kReadBandRows = 256;

}  // namespace

std::unique_ptr<PictureSource> OpenPictureSource(const std::string& path, std::string& error) {
  auto radiance = std::make_unique<RadianceSource>();
  // Cleared first, so that a non-zero value afterwards comes from this attempt and not from an
  // earlier call. It is consulted only when the reader itself gives no reason.
  errno = 0;
  if (radiance->OpenFile(path.c_str())) return radiance;
  if (radiance->Status().failure) {
    error = radiance->Status().failure;
  } else {
    error = errno ? std::strerror(errno) : "cannot be opened";
  }
  return nullptr;
}

bool IsLatLongSize(int width, int height) { return height > 0 && width == 2 * height; }

std::string OutOfMemoryReason(std::size_t bytes) {
  // Adding one less than a megabyte before the shift rounds up: 1 byte gives 1 MB, and 1048577
  // bytes give 2.
  const std::size_t mb = (bytes + (std::size_t{1} << 20) - 1) >> 20;
  return "the picture needs " + std::to_string(mb) + " MB, more than can be allocated";
}

EnvironmentReadResult ReadEnvironmentPicture(const std::string& path, int faceSize, FloatImage& out, int threads,
                                             const RowProgress& progress) {
  EnvironmentReadResult result;
  std::unique_ptr<PictureSource> source = OpenPictureSource(path, result.failure);
  if (!source) return result;
  const int width = source->Width(), height = source->Height();
  result.sourceWidth = width;
  result.sourceHeight = height;
  FloatImage picture;
  if (IsLatLongSize(width, height)) {
    const int size = faceSize > 0 ? faceSize : DefaultLatLongFaceSize(width);
    const CrossStreamResult converted = CrossFromLatLongSource(*source, size, picture, threads, progress);
    if (!converted.ok) {
      // A non-zero bytesNeeded marks a memory failure, which gets the size message; otherwise the
      // converter's own reason is passed on.
      result.failure = converted.bytesNeeded ? OutOfMemoryReason(converted.bytesNeeded) : converted.failure;
      result.bytesNeeded = converted.bytesNeeded;
      return result;
    }
    result.convertedFromLatLong = true;
  } else {
    picture.Allocate(width, height);
    if (!picture.m_rows) {
      result.bytesNeeded = 3 * sizeof(float) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
      result.failure = OutOfMemoryReason(result.bytesNeeded);
      return result;
    }
    // No row index goes to the reader, so bands are asked for in order from the top. A height of
    // 600 is read as 256, 256 and 88 rows, and progress hears 256, 512 and 600.
    for (int row = 0; row < height; row += kReadBandRows) {
      const int count = std::min(kReadBandRows, height - row);
      if (!source->ReadRows(picture.m_rows[row], count, threads)) {
        result.failure = source->Failure() ? source->Failure() : "damaged pixel data";
        return result;
      }
      if (progress) progress(row + count, height);
    }
  }
  // Reached only when every row has been read, so each earlier return leaves `out` untouched. The
  // pixels `out` held before are freed with `picture` on return.
  out.Swap(picture);
  result.ok = true;
  return result;
}
