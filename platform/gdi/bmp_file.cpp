// 24-bit BMP files (Windows bitmap, BITMAPINFOHEADER version).
#include "platform/gdi/bmp_file.h"

namespace {

// BMP fields are little-endian; so is every machine this builds for, and the
// structures are packed to the file layout (static_asserts in wingdi.h).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// Bytes from `offset` to the end of the file, or -1 when it cannot be told.
long BytesAfter(FILE* file, long offset) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  if (end < 0) return -1;
  return end > offset ? end - offset : 0;
}

}  // namespace

int ReadBmpHeaders(FILE* file, BITMAPINFOHEADER& info) {
  BITMAPFILEHEADER fileHeader;
  if (std::fread(&fileHeader, 14, 1, file) != 1) return 0;
  if (std::fread(&info, 40, 1, file) != 1) return 0;
  if (std::fseek(file, static_cast<long>(fileHeader.bfOffBits), SEEK_SET) != 0) return 0;
  return 1;
}

int WriteBmpHeaders(const BITMAPINFOHEADER& info, FILE* file) {
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;  // "BM"
  const long long imageBytes = Bmp24Stride(info.biWidth) * (info.biHeight < 0 ? -info.biHeight : info.biHeight);
  fileHeader.bfSize = static_cast<DWORD>(54 + imageBytes);
  fileHeader.bfOffBits = 54;
  if (std::fwrite(&fileHeader, 14, 1, file) != 1) return 0;
  if (std::fwrite(&info, 40, 1, file) != 1) return 0;
  return 1;
}

namespace bmp_file_detail {

FILE* OpenBmp24(const char* path, BITMAPINFOHEADER& info, Bmp24Read& failure) {
  failure = Bmp24Read::Unusable;
  FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  if (!ReadBmpHeaders(file, info)) {
    std::fclose(file);
    return nullptr;
  }
  // Only uncompressed 24-bit pictures can be used; anything else would be
  // read as garbage, so it is refused like a header that cannot be read.
  if (info.biWidth <= 0 || info.biHeight <= 0 || info.biSize < 40 || info.biBitCount != 24 ||
      info.biCompression != BI_RGB) {
    std::fclose(file);
    return nullptr;
  }
  // A declared size larger than the file holds fails as a short read would,
  // before anything is allocated for it.
  // Compared by division: stride × height can pass the range of long long.
  const long long stride = Bmp24Stride(info.biWidth);
  const long available = BytesAfter(file, std::ftell(file));
  if (available >= 0 && stride > available / info.biHeight) {
    failure = Bmp24Read::PixelsLost;
    std::fclose(file);
    return nullptr;
  }
  return file;
}

Bmp24Read ReadBmp24Pixels(FILE* file, const BITMAPINFOHEADER& info, void* pixels) {
  const size_t bytes = static_cast<size_t>(Bmp24Stride(info.biWidth)) * static_cast<size_t>(info.biHeight);
  const bool complete = std::fread(pixels, 1, bytes, file) == bytes;
  std::fclose(file);
  return complete ? Bmp24Read::Ok : Bmp24Read::PixelsLost;
}

}  // namespace bmp_file_detail
