// A FloatImage read as a PictureSource, so that pictures already in memory
// take the same streaming conversions as files. Held by
// tests/image/latlong_stream_test.cpp.
#pragma once

#include <memory>

#include "image/picture_source.h"

class FloatImage;

class FloatImageSource : public PictureSource {
 public:
  // `image` must outlive the source and stay unchanged while it is read.
  explicit FloatImageSource(const FloatImage& image) : m_image(image) {}

  int Width() const override;
  int Height() const override;
  bool ReadRows(float* rows, int count, int threads) override;
  bool SkipRows(int count) override;
  // Over the same image, from its first row.
  std::unique_ptr<PictureSource> OpenAnother() const override {
    return std::make_unique<FloatImageSource>(m_image);
  }
  const char* Failure() const override { return m_failure; }

 private:
  bool CheckRowsLeft(int count);

  const FloatImage& m_image;
  int m_next = 0;
  const char* m_failure = nullptr;
};
