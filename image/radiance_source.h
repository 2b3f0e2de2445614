// RadianceSource: a Radiance RGBE picture read band by band through the
// program's own scanline decoder (color.h), for the streaming loaders.
//
// Conventions: rows come in file order (row 0 the first scanline, the top of
// a standard picture), as FloatImage::ReadHdr stores them. Held by
// tests/image/radiance_source_test.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "image/byte_stream.h"
#include "image/hdr_read_status.h"
#include "image/picture_source.h"

class RadianceSource : public PictureSource {
 public:
  // Read the header and the resolution line; false with Status().failure set.
  // A file that cannot be opened gives false with a null failure (errno says
  // why).
  bool OpenFile(const char* path);
  bool OpenMemory(const void* data, std::size_t size);
  // The same from a stream already open, whose bytes not yet read the source
  // takes over (`stream` is closed): a pipe is read once, front to back.
  bool Open(ByteStream& stream);

  const HdrReadStatus& Status() const { return m_status; }

  int Width() const override { return m_status.length; }
  int Height() const override { return m_status.count; }
  bool ReadRows(float* rows, int count, int threads) override;
  bool SkipRows(int count) override;
  // Over the same file or memory from its first scanline; null for a pipe.
  std::unique_ptr<PictureSource> OpenAnother() const override;
  const char* Failure() const override { return m_status.failure; }

 private:
  bool Start();
  bool CheckRowsLeft(int count);
  void Fail();

  ByteStream m_stream;
  HdrReadStatus m_status;
  int m_rowsRead = 0;
  long long m_dataOffset = 0;  // where the first scanline starts
  // The source's own scanline buffer: sources may read side by side.
  std::vector<unsigned char> m_scratch;
};
