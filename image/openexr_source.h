// OpenExrSource: an OpenEXR picture read band by band through OpenExrReader,
// top row first, for the streaming loaders. Held by
// tests/image/openexr_source_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "image/openexr_reader.h"
#include "image/picture_source.h"

class OpenExrSource : public PictureSource {
 public:
  // Reads the headers; false with `error` set.
  bool Open(const char* path, std::string& error);
  // The same over a whole file's bytes, which the source keeps (a pipe's,
  // read once: the library seeks).
  bool OpenBytes(std::vector<unsigned char> bytes, std::string& error);
  const ExrInfo& Info() const { return m_reader.Info(); }

  int Width() const override { return m_reader.Info().width; }
  int Height() const override { return m_reader.Info().height; }
  bool ReadRows(float* rows, int count, int threads) override;
  int RowsPerChunk() const override { return m_reader.Info().rowsPerChunk; }
  const char* Failure() const override { return m_failed ? m_failure.c_str() : nullptr; }

 private:
  std::vector<unsigned char> m_bytes;  // before the reader, which reads them
  OpenExrReader m_reader;
  int m_next = 0;
  bool m_failed = false;
  std::string m_failure;
};
