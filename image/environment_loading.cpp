// Environment files to vertical crosses; see environment_loading.h.
#include "image/environment_loading.h"

#include <algorithm>
#include <memory>

#include "image/cube_layers.h"
#include "image/float_image.h"
#include "image/picture_allocation.h"
#include "image/picture_source.h"

namespace {

// Rows handed to the reader at a time when a picture is read whole, so that
// the progress moves.
constexpr int kReadBandRows = 256;

}  // namespace

// Everything is built in a local picture and swapped into cross as the last step, so cross keeps
// its old pixels on every failure. The info is filled as the load proceeds, so the size and layout
// are there even when the shape is refused.
EnvironmentLoadResult LoadEnvironmentCross(const char* path, FloatImage& cross, int faceSize, EnvironmentLoadInfo* info,
                                           std::string& error, int threads, const RowProgress& progress) {
  EnvironmentLoadInfo local;
  EnvironmentLoadInfo& result = info ? *info : local;
  // Clears what an earlier load left, above all channelMax, by which NormaliseLoadedCross chooses
  // its path.
  result = EnvironmentLoadInfo{};
  std::unique_ptr<PictureSource> source = OpenPictureSource(path, &result.file, error);
  if (!source) return EnvironmentLoadResult::Unreadable;
  const int width = source->Width(), height = source->Height();
  result.width = width;
  result.height = height;
  const ExrEnvmap envmap = result.file.format == PictureFormat::OpenExr ? result.file.exr.envmap : ExrEnvmap::None;
  result.layout = DetectEnvironmentLayout(width, height, envmap);
  if (result.layout == EnvironmentLayout::Unknown) {
    // Only the size, such as "1000 x 1000 pixels"; the result code says what is wrong with it.
    error = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return EnvironmentLoadResult::UnknownLayout;
  }
  // A new image, so that a failure changes nothing the caller holds.
  FloatImage picture;
  if (result.layout == EnvironmentLayout::LatLong) {
    const int size = faceSize > 0 ? faceSize : DefaultLatLongFaceSize(width);
    const CrossStreamResult converted = CrossFromLatLongSource(*source, size, picture, threads, progress);
    if (!converted.ok) {
      // A non-zero byte count tells lack of memory from a picture that could not be read.
      if (converted.bytesNeeded) {
        error = OutOfMemoryReason(converted.bytesNeeded);
        return EnvironmentLoadResult::OutOfMemory;
      }
      error = converted.failure;
      return EnvironmentLoadResult::Unreadable;
    }
    // Set for panoramas only; the other layouts leave it empty.
    result.channelMax = converted.channelMax;
  } else {
    if (!AllocatePicture(picture, width, height, error)) return EnvironmentLoadResult::OutOfMemory;
    // With 600 rows the bands are 256, 256 and 88, and progress hears 256, 512 and 600. The reader
    // gets one pointer per band, so the rows must follow one another in memory.
    for (int row = 0; row < height; row += kReadBandRows) {
      const int count = std::min(kReadBandRows, height - row);
      if (!source->ReadRows(picture.m_rows[row], count, threads)) {
        error = source->Failure() ? source->Failure() : "damaged pixel data";
        return EnvironmentLoadResult::Unreadable;
      }
      if (progress) progress(row + count, height);
    }
    // Unknown shapes were refused above, which leaves memory as the reason for a failure here.
    if (!ConvertToVerticalCross(picture, result.layout, faceSize, error)) return EnvironmentLoadResult::OutOfMemory;
  }
  cross.Swap(picture);
  return EnvironmentLoadResult::Ok;
}

// The info must come from the load that filled this cross, with its pixels unchanged since: stored
// maxima are used without looking at the pixels again. Maxima of 2, 8 and 4 give a scale of 0.125.
// Without them the whole image is searched.
float NormaliseLoadedCross(FloatImage& cross, const EnvironmentLoadInfo& info, int threads) {
  return info.channelMax ? NormaliseConvertedCross(cross, *info.channelMax, threads)
                         : NormaliseEnvironment(cross, threads);
}
