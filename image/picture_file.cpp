/*
 * Looks at a picture's first four bytes and passes the path to the matching reader, either to load
 * it whole or to hand back a source for reading in bands. Both ways reset the caller's info first,
 * so a failed call leaves no values from an earlier picture. The handle used for the look is
 * closed before the reader opens the path again.
 */
#include "image/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/byte_stream.h"
#include "image/float_image.h"
#include "image/openexr_source.h"
#include "image/radiance_source.h"
#include "image/resolu.h"

bool DetectPictureFormat(const char* path, PictureFormat& format, std::string& error) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  unsigned char head[4] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  // A short or empty file is no error here: the number of bytes got goes along with them, and
  // whatever lacks the magic number is left to the Radiance reader to judge.
  format = HasOpenExrMagic(head, got) ? PictureFormat::OpenExr : PictureFormat::Radiance;
  return true;
}

bool LoadPictureFile(const char* path, FloatImage& image, PictureFileInfo* info, std::string& error) {
  PictureFileInfo local;
  PictureFileInfo& result = info ? *info : local;
  result = PictureFileInfo{};
  if (!DetectPictureFormat(path, result.format, error)) {
    image.Free();
    return false;
  }
  if (result.format == PictureFormat::OpenExr) return LoadOpenExr(path, image, &result.exr, error);
  ByteStream stream;
  if (!stream.OpenFile(path)) {
    error = std::strerror(errno);
    image.Free();
    return false;
  }
  result.radianceResult = image.ReadHdr(stream, &result.radiance);
  if (result.radianceResult == 0) {
    error = result.radiance.failure ? result.radiance.failure : "unreadable Radiance picture";
    return false;
  }
  return true;
}

std::unique_ptr<PictureSource> OpenPictureSource(const char* path, PictureFileInfo* info, std::string& error) {
  PictureFileInfo local;
  PictureFileInfo& result = info ? *info : local;
  result = PictureFileInfo{};
  if (!DetectPictureFormat(path, result.format, error)) return nullptr;
  if (result.format == PictureFormat::OpenExr) {
    auto exr = std::make_unique<OpenExrSource>();
    if (!exr->Open(path, error)) return nullptr;
    result.exr = exr->Info();
    return exr;
  }
  auto radiance = std::make_unique<RadianceSource>();
  // Cleared so that the fallback message below cannot report an errno left by some earlier call; a
  // reason in the status takes precedence over it.
  errno = 0;
  const bool opened = radiance->OpenFile(path);
  result.radiance = radiance->Status();
  if (!opened) {
    error = result.radiance.failure ? result.radiance.failure : (errno ? std::strerror(errno) : "cannot be opened");
    return nullptr;
  }
  result.radianceResult = result.radiance.flags == kStandardOrientation ? 1 : 2;
  return radiance;
}
