// FloatImage: an RGB picture of 32-bit floats, one contiguous pixel block plus
// a row-pointer array.
//
// Conventions: a pixel is red, green, blue (12 bytes); row 0 is the first
// scanline of a file as read (the top of a standard Radiance picture), column 0
// the first pixel of a row; rows[i] = rows[0] + 3 * width * i floats. Held by
// tests/image/float_image_test.cpp (Radiance reading: tests/image/color_test.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string>

class ByteStream;
struct HdrReadStatus;

class FloatImage {
 public:
  FloatImage() = default;
  ~FloatImage();
  FloatImage(const FloatImage&) = delete;
  FloatImage& operator=(const FloatImage&) = delete;

  // Keeps the pixels when the size is unchanged; otherwise frees and allocates
  // uninitialised pixels. A zero or negative size, a size whose byte count
  // overflows, or a failed allocation leaves the image empty.
  void Allocate(int width, int height);
  // Always a new block, every pixel 0; pages never written take no memory.
  void AllocateZeroed(int width, int height);
  void Free();
  void Swap(FloatImage& other);

  // Radiance reader: 0 failure, 1 success in the standard orientation (-Y N +X M),
  // 2 success in any other orientation. The image is untouched when the file
  // cannot be opened and empty after any later failure.
  int LoadHdr(const char* path);
  // The same with *reason = "PATH: why" on failure.
  int LoadHdr(const char* path, std::string* reason);
  int LoadHdrFromMemory(const void* data, std::size_t size);
  int ReadHdr(ByteStream& stream, HdrReadStatus* status = nullptr);

  // Makes this image a w x h copy of the rectangle of src whose top-left pixel
  // is column x0 of row y0. The rectangle must lie inside src.
  void CopyRegion(const FloatImage& src, int x0, int y0, int w, int h);
  void FlipVertical();
  void FlipHorizontal();
  // A quarter turn clockwise (transpose, then horizontal flip).
  void Rotate90();
  void Scale(float f);
  void ScaleChannels(float r, float g, float b);
  // pow in double precision, stored as float.
  void Power(double e);
  // A value not >= lo (NaN included) becomes lo; otherwise a value > hi becomes hi.
  void Clamp(float lo, float hi);
  // Per-channel maxima over columns x0..x1 and rows y0..y1, both inclusive.
  std::array<float, 3> ChannelMax(int x0, int y0, int x1, int y1) const;
  // Half size (odd last row and column dropped); each pixel is the sum of its
  // 2 x 2 block, not the mean.
  void DownsampleSum2x();

  float* Pixel(int row, int column) const { return m_rows[row] + 3 * static_cast<std::ptrdiff_t>(column); }
  std::size_t FloatCount() const { return 3 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height); }

  float** m_rows = nullptr;
  int m_width = 0;
  int m_height = 0;

 private:
  void AllocateBlock(int width, int height, bool zeroed);
};

// The header and the resolution line of a Radiance picture, checked against
// what the rest of the stream can hold, without reading or allocating pixels:
// 1 or 2 as ReadHdr would give for an intact file, 0 with status.failure set.
int ReadHdrHeader(ByteStream& stream, HdrReadStatus& status);
