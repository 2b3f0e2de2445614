/*
 * Tells an OpenEXR picture from a Radiance one by its leading bytes, then reads it whole into an
 * image or opens a source that hands out its rows in bands. The loading paths open one ByteStream,
 * peek at its buffer without consuming anything, and pass that same stream on to the chosen
 * reader. Whatever does not show the OpenEXR magic number goes to the Radiance reader, which is
 * then the one to reject it.
 */
#include "image/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "image/byte_stream.h"
#include "image/float_image.h"
#include "image/openexr_source.h"
#include "image/picture_allocation.h"
#include "image/radiance_source.h"
#include "image/resolu.h"

bool DetectPictureFormat(const char* path, PictureFormat& format, std::string& error) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  unsigned char head[4] = {};
  // A file shorter than four bytes is no error here: the count read goes along with the buffer, so
  // the check knows how many bytes are real.
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  format = HasOpenExrMagic(head, got) ? PictureFormat::OpenExr : PictureFormat::Radiance;
  return true;
}

namespace {

// The bytes of a pipe not yet read, whole: the OpenEXR library seeks, so a
// stream that cannot be opened again is handed to it from memory.
bool ReadRest(ByteStream& stream, std::vector<unsigned char>& bytes, std::string& error) {
  constexpr std::size_t kStep = std::size_t{1} << 20;
  try {
    for (;;) {
      const std::size_t had = bytes.size();
      bytes.resize(had + kStep);
      // Reads straight into the freshly grown tail, then trims it to what arrived. A count below
      // the step ends the loop: 2.5 MiB takes three turns, and exactly 2 MiB also takes three, the
      // last one reading nothing.
      const std::size_t got = stream.Read(bytes.data() + had, kStep);
      bytes.resize(had + got);
      if (got < kStep) break;
    }
  } catch (const std::bad_alloc&) {
    bytes = {};
    error = "not enough memory for the OpenEXR file read through a pipe";
    return false;
  }
  // A read error also ends the loop with a short count, so it is told from the end of the data
  // only here.
  if (stream.HasError()) {
    error = std::strerror(EIO);
    return false;
  }
  bytes.shrink_to_fit();
  return true;
}

// From the stream's first bytes, buffered but not consumed: the OpenEXR magic
// number decides.
PictureFormat FormatOf(ByteStream& stream) {
  const std::size_t head = stream.PeekWindow();
  return HasOpenExrMagic(stream.Window(), head) ? PictureFormat::OpenExr : PictureFormat::Radiance;
}

}  // namespace

bool LoadPictureFile(const char* path, FloatImage& image, PictureFileInfo* info, std::string& error) {
  // One open, the format told from the buffered first bytes, which the
  // reader then reads too: a pipe or FIFO is read once, front to back.
  ByteStream stream;
  if (!stream.OpenFile(path)) {
    if (info) *info = PictureFileInfo{};
    error = std::strerror(errno);
    image.Free();
    return false;
  }
  return LoadPictureStream(path, stream, image, info, error);
}

bool LoadPictureStream(const char* path, ByteStream& stream, FloatImage& image, PictureFileInfo* info,
                       std::string& error) {
  PictureFileInfo local;
  PictureFileInfo& result = info ? *info : local;
  result = PictureFileInfo{};
  result.format = FormatOf(stream);
  if (result.format == PictureFormat::OpenExr) {
    if (stream.IsRegularFile()) {
      stream.Close();
      return LoadOpenExr(path, image, &result.exr, error);
    }
    std::unique_ptr<OpenExrSource> exr = OpenOpenExrStream(path, stream, error);
    // Freed before the result is checked, so a failed open also leaves the image empty, as the
    // header promises.
    image.Free();
    if (!exr) return false;
    result.exr = exr->Info();
    if (!AllocatePicture(image, exr->Width(), exr->Height(), error)) return false;
    // All rows are read in one call from the first row's pointer, which relies on the image's rows
    // lying one after another in memory. The 0 asks for every hardware thread.
    if (!exr->ReadRows(image.m_rows[0], image.m_height, 0)) {
      error = exr->Failure() ? exr->Failure() : "damaged OpenEXR pixel data";
      image.Free();
      return false;
    }
    return true;
  }
  result.radianceResult = image.ReadHdr(stream, &result.radiance);
  if (result.radianceResult == 0) {
    error = result.radiance.failure ? result.radiance.failure : "unreadable Radiance picture";
    return false;
  }
  return true;
}

std::unique_ptr<OpenExrSource> OpenOpenExrStream(const char* path, ByteStream& stream, std::string& error) {
  auto exr = std::make_unique<OpenExrSource>();
  if (stream.IsRegularFile()) {
    stream.Close();
    if (!exr->Open(path, error)) return nullptr;
    return exr;
  }
  std::vector<unsigned char> bytes;
  // The result is kept rather than tested at once, so that the stream is closed whether or not the
  // read succeeded.
  const bool read = ReadRest(stream, bytes, error);
  stream.Close();
  if (!read || !exr->OpenBytes(std::move(bytes), error)) return nullptr;
  return exr;
}

std::unique_ptr<PictureSource> OpenPictureSource(const char* path, PictureFileInfo* info, std::string& error) {
  PictureFileInfo local;
  PictureFileInfo& result = info ? *info : local;
  result = PictureFileInfo{};
  // One open, as for LoadPictureFile.
  ByteStream stream;
  if (!stream.OpenFile(path)) {
    error = std::strerror(errno);
    return nullptr;
  }
  result.format = FormatOf(stream);
  if (result.format == PictureFormat::OpenExr) {
    std::unique_ptr<OpenExrSource> exr = OpenOpenExrStream(path, stream, error);
    if (!exr) return nullptr;
    result.exr = exr->Info();
    return exr;
  }
  auto radiance = std::make_unique<RadianceSource>();
  // Cleared so that a value left by some earlier call cannot be reported as the reason when the
  // open fails without a failure text.
  errno = 0;
  const bool opened = radiance->Open(stream);
  // Copied before the check, so the caller's info carries the status of a failed open too.
  result.radiance = radiance->Status();
  if (!opened) {
    error = result.radiance.failure ? result.radiance.failure : (errno ? std::strerror(errno) : "cannot be opened");
    return nullptr;
  }
  // Gives the same 1 or 2 that ReadHdr returns for a whole picture: flags 6 (y decreasing, y
  // major) give 1, the other orientations 2.
  result.radianceResult = result.radiance.flags == kStandardOrientation ? 1 : 2;
  return radiance;
}
