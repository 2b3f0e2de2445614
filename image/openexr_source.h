// OpenExrSource: an OpenEXR picture read band by band through OpenExrReader,
// top row first, for the streaming loaders. Held by
// tests/image/openexr_source_test.cpp.
#pragma once

#include <string>

#include "image/openexr_reader.h"
#include "image/picture_source.h"

class OpenExrSource : public PictureSource {
 public:
  // Reads the headers; false with `error` set.
  bool Open(const char* path, std::string& error);
  const ExrInfo& Info() const { return m_reader.Info(); }

  int Width() const override { return m_reader.Info().width; }
  int Height() const override { return m_reader.Info().height; }
  bool ReadRows(float* rows, int count, int threads) override;
  const char* Failure() const override { return m_failed ? m_failure.c_str() : nullptr; }

 private:
  OpenExrReader m_reader;
  int m_next = 0;
  bool m_failed = false;
  std::string m_failure;
};
