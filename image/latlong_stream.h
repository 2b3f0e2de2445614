// Latitude-longitude panoramas converted into vertical cube crosses while
// they are read, band by band, so that the whole panorama is never held: only
// the cross, a ring of the latest rows (a band or two and the rows a footprint
// reaches back to) and a few footprints for each column of texels.
//
// Conventions: the panorama and the cross are as in latlong_to_cross.h (row 0
// straight up, the middle column world +x, pixel (i, j) covering [i, i + 1) x
// [j, j + 1)). Every face texel is the mean of the panorama over its footprint:
// a box in panorama coordinates, centred on the texel's direction, as wide and
// high as the texel reaches there (the local derivatives of the mapping), and
// never narrower than one pixel, where it becomes a bilinear tap. A texel is
// worked out whole as soon as the last row its box covers has arrived. Where
// a texel spans many rows, k rows are first averaged into one (k from the
// face size).
// Held by tests/image/latlong_stream_test.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

class FloatImage;
class PictureSource;

struct CrossStreamResult {
  bool ok = false;
  // On failure: the reason, and the bytes of the block that could not be
  // allocated when memory ran out (0 otherwise).
  const char* failure = nullptr;
  std::size_t bytesNeeded = 0;
  // On success: the cross's channel maxima, just as FloatImage::ChannelMax
  // over the whole cross gives them, found while the texels were made.
  std::array<float, 3> channelMax{};
};

// rowsRead of rows source rows have been read.
using RowProgress = std::function<void(int rowsRead, int rows)>;

// Reads every row of `source` and fills `cross` with its 3 * faceSize by
// 4 * faceSize cross (unused cells 0). The work runs on up to `threads`
// threads (<= 0: every hardware thread); the result is the same for any
// count. On failure `cross` is empty. faceSize must be 1 to kMaxCrossFaceSize.
CrossStreamResult CrossFromLatLongSource(PictureSource& source, int faceSize, FloatImage& cross, int threads = 0,
                                         const RowProgress& progress = {});

namespace latlong_stream_testing {
// Lets the texels be worked out by the AVX2 build where the processor has it
// (the default) or keeps them to the plain one, so that both can be compared
// on one machine.
void UseWideVectors(bool use);
}  // namespace latlong_stream_testing
