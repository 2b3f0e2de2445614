// The default row skipping of a picture source; see picture_source.h.
#include "image/picture_source.h"

#include <algorithm>
#include <cstddef>
#include <vector>

bool PictureSource::SkipRows(int count) {
  if (count <= 0) return count == 0 || ReadRows(nullptr, count, 1);
  // A few rows at a time, read and dropped.
  const int width = std::max(Width(), 1);
  const int rowsAtOnce = static_cast<int>(std::clamp<std::size_t>((std::size_t{1} << 20) / (12 * static_cast<std::size_t>(width)), 1, 64));
  std::vector<float> rows(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(std::min(count, rowsAtOnce)));
  while (count > 0) {
    const int take = std::min(count, rowsAtOnce);
    if (!ReadRows(rows.data(), take, 1)) return false;
    count -= take;
  }
  return true;
}
