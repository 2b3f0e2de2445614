// ByteImage and 24-bit BMP files (Windows bitmap, BITMAPINFOHEADER version).
#include "image/byte_image.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

// Keeps all pixels in one heap block with a table of row pointers into it, and moves that block to
// and from BMP files. A null m_rows means an empty image, and then the sizes are zero too.
// Allocate drops the old pixels before building new storage, LoadBmp lends it to the BMP reader as
// a callback, and Downsample2x fills a second image and swaps it in.
ByteImage::~ByteImage() { Free(); }

void ByteImage::Free() {
  // m_rows[0] is the start of the whole block, so it must be deleted before the table that holds
  // it.
  if (m_rows) {
    delete[] m_rows[0];
    delete[] m_rows;
  }
  m_rows = nullptr;
  m_width = 0;
  m_height = 0;
  m_stride = 0;
}

void ByteImage::Allocate(int width, int height) {
  if (width == m_width && height == m_height) return;
  Free();
  if (width <= 0 || height <= 0) return;
  // The stride is an int and the block must be addressable: refuse sizes
  // whose row or block size would overflow.
  if (width > (INT_MAX - 3) / 3) return;
  // Rounds the row up to a multiple of four: width 5 gives 15 + 3 = 18, masked to 16.
  const int stride = (3 * width + 3) & ~3;
  if (static_cast<size_t>(height) > SIZE_MAX / static_cast<size_t>(stride)) return;
  const size_t blockSize = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // Both allocations stay in locals until they succeed, so a failure leaves the image empty.
  BYTE** rows = new (std::nothrow) BYTE*[static_cast<size_t>(height)];
  if (!rows) return;
  BYTE* block = new (std::nothrow) BYTE[blockSize];
  if (!block) {
    delete[] rows;
    return;
  }
  for (int i = 0; i < height; ++i) rows[i] = block + static_cast<size_t>(i) * static_cast<size_t>(stride);
  m_rows = rows;
  m_width = width;
  m_height = height;
  m_stride = stride;
  SetStandardHeader();
}

void ByteImage::SetStandardHeader() {
  m_header = BITMAPINFOHEADER{};
  m_header.biSize = 40;
  m_header.biWidth = m_width;
  m_header.biHeight = m_height;
  m_header.biPlanes = 1;
  m_header.biBitCount = 24;
  m_header.biCompression = BI_RGB;
  m_header.biSizeImage = 0;
  m_header.biXPelsPerMeter = 2834;
  m_header.biYPelsPerMeter = 2834;
  m_header.biClrUsed = 0;
  m_header.biClrImportant = 0;
}

void ByteImage::Swap(ByteImage& other) {
  std::swap(m_rows, other.m_rows);
  std::swap(m_width, other.m_width);
  std::swap(m_height, other.m_height);
  std::swap(m_stride, other.m_stride);
  std::swap(m_header, other.m_header);
}

int ByteImage::LoadBmp(const char* path) {
  BITMAPINFOHEADER info;
  const Bmp24Read read = ReadBmp24(path, info, [this](int width, int height) -> void* {
    Allocate(width, height);
    return Bits();
  });
  // Unusable headers leave the image as it was; lost pixels leave it empty.
  if (read == Bmp24Read::PixelsLost) Free();
  return read == Bmp24Read::Ok ? 1 : 0;
}

int ByteImage::SaveBmp(const char* path) const {
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  if (!WriteBmpHeaders(m_header, file)) {
    std::fclose(file);
    return 0;
  }
  const size_t bytes = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
  const bool complete = bytes == 0 || std::fwrite(Bits(), 1, bytes, file) == bytes;
  // Closing writes out what stdio still buffers, so a full disk may show up only here.
  const bool closed = std::fclose(file) == 0;
  return complete && closed ? 1 : 0;
}

void ByteImage::Downsample2x() {
  ByteImage half;
  // An odd last column or row is dropped: 5 × 3 becomes 2 × 1.
  half.Allocate(m_width / 2, m_height / 2);
  for (int y = 0; y < half.m_height; ++y) {
    const BYTE* r0 = m_rows[2 * y];
    const BYTE* r1 = m_rows[2 * y + 1];
    BYTE* out = half.m_rows[y];
    for (int x = 0; x < half.m_width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // For x = 1, c = 2 this is byte 8; the same channel of the right-hand neighbour is byte
        // 11.
        const int a = 6 * x + c;
        out[3 * x + c] = static_cast<BYTE>((r0[a] + r1[a] + r0[a + 3] + r1[a + 3]) / 4);
      }
    }
  }
  Swap(half);
}
