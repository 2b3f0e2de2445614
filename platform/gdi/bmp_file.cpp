// 24-bit BMP files (Windows bitmap, BITMAPINFOHEADER version).
#include "platform/gdi/bmp_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// BMP fields are little-endian; so is every machine this builds for, and the
// structures are packed to the file layout (static_asserts in wingdi.h).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

int ReadBmpHeaders(FILE* file, BITMAPINFOHEADER& info) {
  BITMAPFILEHEADER fileHeader;
  if (std::fread(&fileHeader, 14, 1, file) != 1) return 0;
  if (std::fread(&info, 40, 1, file) != 1) return 0;
  if (std::fseek(file, static_cast<long>(fileHeader.bfOffBits), SEEK_SET) != 0) return 0;
  return 1;
}

void BuildBmpHeaders(const BITMAPINFOHEADER& info, unsigned char out[kBmpHeaderBytes]) {
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;  // "BM"
  const long long imageBytes = Bmp24Stride(info.biWidth) * (info.biHeight < 0 ? -info.biHeight : info.biHeight);
  fileHeader.bfSize = static_cast<DWORD>(54 + imageBytes);
  fileHeader.bfOffBits = 54;
  std::memcpy(out, &fileHeader, 14);
  std::memcpy(out + 14, &info, 40);
}

int WriteBmpHeaders(const BITMAPINFOHEADER& info, FILE* file) {
  unsigned char headers[kBmpHeaderBytes];
  BuildBmpHeaders(info, headers);
  return std::fwrite(headers, 1, sizeof headers, file) == sizeof headers ? 1 : 0;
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
  // A declared size larger than the file holds fails before anything is
  // allocated for it. Compared by division: stride × height can pass the
  // range of long long.
  const long long pixelBytes = fileSize - static_cast<long long>(fileHeader.bfOffBits);
  if (fileSize >= 0 && (pixelBytes < 0 || Bmp24Stride(info->biWidth) > pixelBytes / info->biHeight))
    return "BMP pixel data shorter than its declared size";
  return std::string();
}

namespace bmp_file_detail {

namespace {
constexpr const char* kShortPixels = "BMP pixel data shorter than its declared size";
}  // namespace

FILE* OpenBmpFile(const char* path, long long& size, std::string& reason) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    reason = std::strerror(path ? errno : ENOENT);
    return nullptr;
  }
  struct stat info;
  const bool known = ::fstat(::fileno(file), &info) == 0;
  size = known && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
  if (known && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    reason = std::strerror(EISDIR);
    return nullptr;
  }
  return file;
}

Bmp24Read ReadBmp24Headers(const BmpByteSource& read, long long fileSize, BITMAPINFOHEADER& info, Headers& headers,
                           std::string& reason) {
  if (read(headers.bytes, sizeof headers.bytes) != sizeof headers.bytes) {
    reason = "BMP headers cut short";
    return Bmp24Read::Unusable;
  }
  reason = CheckBmpHeaders(headers.bytes, -1, &info);
  if (!reason.empty()) return Bmp24Read::Unusable;
  BITMAPFILEHEADER fileHeader;
  std::memcpy(&fileHeader, headers.bytes, 14);
  headers.offset = fileHeader.bfOffBits;
  reason = CheckBmpHeaders(headers.bytes, fileSize, &info);
  if (!reason.empty()) return Bmp24Read::PixelsLost;
  // A gap before the pixels is read and dropped.
  for (std::size_t skip = headers.offset > sizeof headers.bytes ? headers.offset - sizeof headers.bytes : 0;
       skip > 0;) {
    unsigned char discard[4096];
    const std::size_t want = skip < sizeof discard ? skip : sizeof discard;
    if (read(discard, want) != want) {
      reason = kShortPixels;
      return Bmp24Read::PixelsLost;
    }
    skip -= want;
  }
  return Bmp24Read::Ok;
}

Bmp24Read ReadBmp24Pixels(const BmpByteSource& read, const BITMAPINFOHEADER& info, const Headers& headers,
                          void* pixels, std::string& reason) {
  const std::size_t bytes =
      static_cast<std::size_t>(Bmp24Stride(info.biWidth)) * static_cast<std::size_t>(info.biHeight);
  // An offset inside the headers: their last bytes are the first pixels.
  std::size_t first = headers.offset < sizeof headers.bytes ? sizeof headers.bytes - headers.offset : 0;
  if (first > bytes) first = bytes;
  unsigned char* out = static_cast<unsigned char*>(pixels);
  if (first > 0) std::memcpy(out, headers.bytes + headers.offset, first);
  for (std::size_t done = first; done < bytes;) {
    const std::size_t got = read(out + done, bytes - done);
    if (got == 0) {
      reason = kShortPixels;
      return Bmp24Read::PixelsLost;
    }
    done += got;
  }
  return Bmp24Read::Ok;
}

}  // namespace bmp_file_detail
