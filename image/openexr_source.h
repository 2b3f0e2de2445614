// OpenExrSource: an OpenEXR picture read band by band through OpenExrReader,
// top row first, for the streaming loaders. Held by
// tests/image/openexr_source_test.cpp.
#pragma once

#include <memory>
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
  bool SkipRows(int count) override;
  // The file opened again by its name (as the library reads it) when it is
  // still the same picture, or the same bytes.
  std::unique_ptr<PictureSource> OpenAnother() const override;
  int RowsPerChunk() const override { return m_reader.Info().rowsPerChunk; }
  const char* Failure() const override { return m_failed ? m_failure.c_str() : nullptr; }

 private:
  bool CheckRowsLeft(int count);

  std::string m_path;  // when opened by name
  // Before the reader, which reads them; shared with the sources opened from
  // this one.
  std::shared_ptr<const std::vector<unsigned char>> m_bytes;
  OpenExrReader m_reader;
  int m_next = 0;
  bool m_failed = false;
  std::string m_failure;
};
