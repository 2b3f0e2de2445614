// OpenEXR pictures read through Debian's OpenEXR 3 library into the same
// FloatImage a Radiance file of the same picture gives: row 0 the top row of
// the display window, three floats a pixel.
//
// Conventions: the picture is the display window; pixels of it outside the
// data window are 0, pixels of the data window outside it are dropped. Of a
// multi-part file the first flat part with R, G and B is read, else the first
// with Y alone (shown grey, Y copied into all three channels); alpha and every
// other channel are ignored. Half, float and uint channels are converted by the
// library itself. Rows can be read in bands so a caller can convert a picture
// while it is read. Held by tests/image/openexr_reader_test.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class FloatImage;

// The OpenEXR magic number, 0x76 0x2f 0x31 0x01.
bool HasOpenExrMagic(const unsigned char* head, std::size_t size);

enum class ExrEnvmap { None, LatLong, Cube };

struct ExrInfo {
  int width = 0;                  // display window
  int height = 0;
  int part = 0;                   // the part read
  int partCount = 0;
  int channels = 0;               // channels of the part, all of them
  std::string channelNames;       // comma-separated, in the file's order
  std::string pixelType;          // "half", "float", "uint" or "mixed" (of the channels read)
  std::string compression;        // "none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"
  bool tiled = false;
  int rowsPerChunk = 1;           // scanlines decoded together (a tile's height when tiled)
  bool grey = false;              // Y only
  ExrEnvmap envmap = ExrEnvmap::None;
  // Data window relative to the display window's top-left corner.
  int dataX0 = 0, dataY0 = 0, dataX1 = -1, dataY1 = -1;
};

const char* ExrEnvmapName(ExrEnvmap envmap);

class OpenExrReader {
 public:
  OpenExrReader();
  ~OpenExrReader();
  OpenExrReader(const OpenExrReader&) = delete;
  OpenExrReader& operator=(const OpenExrReader&) = delete;

  // Reads the headers and chooses the part; false with a short reason.
  bool Open(const char* path, std::string& error);
  // The same over caller-owned memory that must outlive the reader (fuzzers);
  // it decodes on the calling thread alone.
  bool OpenMemory(const void* data, std::size_t size, std::string& error);
  const ExrInfo& Info() const { return m_info; }

  // Rows first .. first + count - 1 of the picture into `rgb` (3 floats a
  // pixel, Info().width pixels a row, rows one after another). Bands may come
  // in any order; false with a reason on damaged data.
  bool ReadRows(int first, int count, float* rgb, std::string& error);

 private:
  struct File;
  class MemoryStream;
  bool OpenFile(std::unique_ptr<File> file, std::string& error);
  std::unique_ptr<File> m_file;
  ExrInfo m_info;
};

// The whole picture; false with a reason (image empty). `info` may be null.
bool LoadOpenExr(const char* path, FloatImage& image, ExrInfo* info, std::string& error);
