// ByteImage and 24-bit BMP files (Windows bitmap, BITMAPINFOHEADER version).
#include "image/byte_image.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "image/atomic_file_writer.h"
#include "image/byte_stream.h"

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

namespace {

// BMP fields are little-endian; so is every machine this builds for, and the
// structures are packed to the file layout (static_asserts in wingdi.h).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

}  // namespace

void BuildBmpHeaders(const BITMAPINFOHEADER& info, unsigned char out[kBmpHeaderBytes]) {
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;  // "BM"
  const long long imageBytes =
      static_cast<long long>((3LL * info.biWidth + 3) & ~3LL) * (info.biHeight < 0 ? -info.biHeight : info.biHeight);
  fileHeader.bfSize = static_cast<DWORD>(54 + imageBytes);
  fileHeader.bfOffBits = 54;
  std::memcpy(out, &fileHeader, 14);
  std::memcpy(out + 14, &info, 40);
}

std::string CheckBmpHeaders(const unsigned char headers[kBmpHeaderBytes], long long fileSize,
                            BITMAPINFOHEADER* info) {
  BITMAPFILEHEADER fileHeader;
  std::memcpy(&fileHeader, headers, 14);
  std::memcpy(info, headers + 14, 40);
  if (info->biWidth <= 0 || info->biHeight <= 0)
    return "BMP size " + std::to_string(info->biWidth) + " x " + std::to_string(info->biHeight) +
           " is not a bottom-up picture";
  // Only uncompressed 24-bit pictures can be used; anything else would be
  // read as garbage, so it is refused like a header that cannot be read.
  if (info->biSize < 40 || info->biBitCount != 24 || info->biCompression != BI_RGB)
    return "not an uncompressed 24-bit BMP (" + std::to_string(info->biBitCount) + " bits, compression " +
           std::to_string(info->biCompression) + ")";
  // Compared by division: stride × height can pass the range of long long.
  const long long stride = (3LL * info->biWidth + 3) & ~3LL;
  const long long pixelBytes = fileSize - static_cast<long long>(fileHeader.bfOffBits);
  if (fileSize >= 0 && (pixelBytes < 0 || stride > pixelBytes / info->biHeight))
    return "BMP pixel data shorter than its declared size";
  return std::string();
}

int ByteImage::LoadBmp(const char* path) {
  ByteStream stream;
  if (!path || !stream.OpenFile(path)) return 0;
  return ReadBmp(stream);
}

int ByteImage::ReadBmp(ByteStream& stream, std::string* failure) {
  std::string unused;
  std::string& why = failure ? *failure : unused;
  why.clear();
  // The file header and the info header, read as they come: a pipe is
  // never seeked.
  unsigned char headers[kBmpHeaderBytes];
  if (stream.Read(headers, sizeof headers) != sizeof headers) {
    why = "BMP headers cut short";
    return 0;
  }
  BITMAPFILEHEADER fileHeader;
  BITMAPINFOHEADER info;
  std::memcpy(&fileHeader, headers, 14);
  why = CheckBmpHeaders(headers, -1, &info);
  if (!why.empty()) return 0;
  // Pixels from bfOffBits on. An offset inside the headers takes their last
  // bytes first, as a seek back would.
  const size_t offset = fileHeader.bfOffBits;
  const size_t fromHeaders = offset < sizeof headers ? sizeof headers - offset : 0;
  const long long known = stream.Remaining();
  if (known >= 0 && offset > sizeof headers && offset - sizeof headers > static_cast<unsigned long long>(known)) {
    Free();
    why = "BMP pixel data shorter than its declared size";
    return 0;
  }
  for (size_t skip = offset > sizeof headers ? offset - sizeof headers : 0; skip > 0;) {
    unsigned char discard[4096];
    const size_t want = skip < sizeof discard ? skip : sizeof discard;
    if (stream.Read(discard, want) != want) {
      Free();
      why = "BMP pixel data shorter than its declared size";
      return 0;
    }
    skip -= want;
  }
  // A declared size larger than the file holds fails as a short read would,
  // before anything is allocated for it (a pipe's size cannot be told).
  // Compared by division: stride × height can pass the range of long long.
  const long long stride = (3LL * info.biWidth + 3) & ~3LL;
  const long long remaining = stream.Remaining();
  if (remaining >= 0 && stride > (remaining + static_cast<long long>(fromHeaders)) / info.biHeight) {
    Free();
    why = "BMP pixel data shorter than its declared size";
    return 0;
  }
  Allocate(info.biWidth, info.biHeight);
  if (!m_rows) {
    why = "not enough memory for the picture";
    return 0;
  }
  const size_t bytes = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
  const size_t first = fromHeaders < bytes ? fromHeaders : bytes;
  if (first > 0) std::memcpy(Bits(), headers + offset, first);
  if (stream.Read(Bits() + first, bytes - first) != bytes - first) {
    Free();
    why = "BMP pixel data shorter than its declared size";
    return 0;
  }
  return 1;
}

int ByteImage::SaveBmp(const char* path, std::string* error) const {
  AtomicFileWriter writer(path ? path : "");
  unsigned char headers[kBmpHeaderBytes];
  BuildBmpHeaders(m_header, headers);
  const size_t bytes = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
  if (writer.Open() && writer.Write(headers, sizeof headers) && (bytes == 0 || writer.Write(Bits(), bytes)) &&
      writer.Commit())
    return 1;
  if (error) *error = writer.Error();
  return 0;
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
