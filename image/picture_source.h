// A picture read band by band, top row first: the loaders pull scanlines
// through it, so that a big panorama is never held whole in memory. One
// implementation per file format (RadianceSource; an OpenEXR one plugs in the
// same way). Held by tests/image/radiance_source_test.cpp.
#pragma once

#include <memory>

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Reads the next `count` rows into `rows`: Width() pixels of three floats
  // (red, green, blue) a row, rows one after another. Decoding may use up to
  // `threads` threads (<= 0: every hardware thread); the values never depend
  // on it. False on damaged or missing data, with Failure() saying why; the
  // source is then spent.
  virtual bool ReadRows(float* rows, int count, int threads) = 0;

  // Passes over the next `count` rows, as ReadRows would read them but
  // without handing them out; false as ReadRows.
  virtual bool SkipRows(int count);

  // Another reader of the same picture, at its first row, that may read on a
  // thread of its own beside this one; null when the picture can be read
  // only once (a pipe) or not be opened again.
  virtual std::unique_ptr<PictureSource> OpenAnother() const { return nullptr; }

  // Rows the format decodes together (counted from the data's first row):
  // bands of a multiple of it leave no chunk split between two reads.
  virtual int RowsPerChunk() const { return 1; }

  // A short reason after a failed read, else null.
  virtual const char* Failure() const = 0;
};
