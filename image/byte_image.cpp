// ByteImage and 24-bit BMP files (Windows bitmap, BITMAPINFOHEADER version).
#include "image/byte_image.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

ByteImage::~ByteImage() { Free(); }

void ByteImage::Free() {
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
  const int stride = (3 * width + 3) & ~3;
  if (static_cast<size_t>(height) > SIZE_MAX / static_cast<size_t>(stride)) return;
  const size_t blockSize = static_cast<size_t>(stride) * static_cast<size_t>(height);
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
  const bool closed = std::fclose(file) == 0;
  return complete && closed ? 1 : 0;
}

namespace {

// Integer part and index for a sample coordinate. Coordinates the renderers
// produce are small and non-negative and take the plain truncation; others
// (negative, huge or not finite, from odd panorama settings) are brought into
// range first so that no index ever leaves the image.
bool SplitCoordinate(float c, int size, int& index, float& fraction) {
  if (!std::isfinite(c)) return false;
  if (c < 0.0f || c >= 1073741824.0f) {
    c = std::fmod(c, static_cast<float>(size));
    if (c < 0.0f) c += static_cast<float>(size);
    if (!(c >= 0.0f && c < static_cast<float>(size))) c = 0.0f;
  }
  index = static_cast<int>(c);
  fraction = c - static_cast<float>(index);
  return true;
}

int Wrap(int i, int size) {
  const int m = i % size;
  return m < 0 ? m + size : m;
}

void Blend(const BYTE* p00, const BYTE* p10, const BYTE* p01, const BYTE* p11, float fx, float fy, BYTE out[3]) {
  const float p = fx * fy;
  const float w00 = 1.0f - fx - fy + p;
  const float w10 = fx - p;
  const float w01 = fy - p;
  const float w11 = p;
  for (int c = 0; c < 3; ++c) {
    const float v = w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c];
    out[c] = static_cast<BYTE>(static_cast<int>(v));
  }
}

}  // namespace

void ByteImage::SampleCentered(float x, float y, BYTE out[3]) const {
  out[0] = out[1] = out[2] = 0;
  if (!m_rows) return;
  const float xs = (static_cast<float>(m_width) - 0.5f) + x;
  const float ys = (static_cast<float>(m_height) - 0.5f) + y;
  int i0, j0;
  float fx, fy;
  if (!SplitCoordinate(xs, m_width, i0, fx) || !SplitCoordinate(ys, m_height, j0, fy)) return;
  int i1 = Wrap(i0 + 1, m_width);
  i0 = Wrap(i0, m_width);
  j0 = Wrap(j0, m_height);
  int j1 = j0 + 1;
  if (j1 == m_height) {
    if (fy < 0.5f) {
      j1 = j0;
    } else {
      j0 = j1 = 0;
    }
  }
  Blend(m_rows[j0] + 3 * i0, m_rows[j0] + 3 * i1, m_rows[j1] + 3 * i0, m_rows[j1] + 3 * i1, fx, fy, out);
}

void ByteImage::SampleWrapped(float x, float y, BYTE out[3]) const {
  out[0] = out[1] = out[2] = 0;
  if (!m_rows) return;
  int i0, j0;
  float fx, fy;
  if (!SplitCoordinate(x, m_width, i0, fx) || !SplitCoordinate(y, m_height, j0, fy)) return;
  const int i1 = Wrap(i0 + 1, m_width);
  const int j1 = Wrap(j0 + 1, m_height);
  i0 = Wrap(i0, m_width);
  j0 = Wrap(j0, m_height);
  Blend(m_rows[j0] + 3 * i0, m_rows[j0] + 3 * i1, m_rows[j1] + 3 * i0, m_rows[j1] + 3 * i1, fx, fy, out);
}

void ByteImage::Downsample2x() {
  ByteImage half;
  half.Allocate(m_width / 2, m_height / 2);
  for (int y = 0; y < half.m_height; ++y) {
    const BYTE* r0 = m_rows[2 * y];
    const BYTE* r1 = m_rows[2 * y + 1];
    BYTE* out = half.m_rows[y];
    for (int x = 0; x < half.m_width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int a = 6 * x + c;
        out[3 * x + c] = static_cast<BYTE>((r0[a] + r1[a] + r0[a + 3] + r1[a + 3]) / 4);
      }
    }
  }
  Swap(half);
}
