// Fuzzes the OpenEXR reader through its in-memory seam: the part choice, the
// display and data windows, the band reads and the grey spread, over whatever
// the OpenEXR library makes of the input. A success must give rows of the
// announced size; pictures above 4 MB are opened but not read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/openexr_reader.h"
#include "image/picture_allocation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPictureAllocationLimit(std::size_t{4} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OpenExrReader reader;
  std::string error;
  if (!reader.OpenMemory(data, size, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const ExrInfo& info = reader.Info();
  if (info.width <= 0 || info.height <= 0) std::abort();
  const unsigned long long bytes = 12ull * static_cast<unsigned long long>(info.width) * info.height;
  if (bytes > PictureAllocationLimit()) return 0;
  // Two bands, the second first, each an exact-size heap block.
  const int half = info.height / 2;
  for (const auto& band : {std::pair{half, info.height - half}, std::pair{0, half}}) {
    std::vector<float> rows(3 * static_cast<std::size_t>(info.width) * static_cast<std::size_t>(band.second));
    if (!reader.ReadRows(band.first, band.second, rows.data(), error) && error.empty()) std::abort();
  }
  return 0;
}
