// Band-by-band OpenEXR reading; see openexr_source.h.
#include "image/openexr_source.h"

// Serves an OpenEXR picture as consecutive bands of rows on top of a random-access reader, with
// m_next as the cursor both reading and skipping advance. Opening, by name or from kept bytes,
// rewinds the cursor and clears the failure. After that the first failed read or skip sticks:
// later calls return false and the first reason stays. A second source over the same picture
// starts at row 0, wherever this one stands.
bool OpenExrSource::Open(const char* path, std::string& error) {
  m_next = 0;
  m_failed = false;
  m_failure.clear();
  m_bytes.reset();
  m_path = path;
  return m_reader.Open(path, error);
}

bool OpenExrSource::OpenBytes(std::vector<unsigned char> bytes, std::string& error) {
  m_next = 0;
  m_failed = false;
  m_failure.clear();
  m_path.clear();
  m_bytes = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
  return m_reader.OpenMemory(m_bytes->data(), m_bytes->size(), error);
}

bool OpenExrSource::CheckRowsLeft(int count) {
  if (m_failed) return false;
  // Subtracting keeps a huge count from overflowing: with height 100 and m_next 96, 4 rows pass
  // and 5 fail.
  if (count >= 0 && count <= Height() - m_next) return true;
  m_failed = true;
  m_failure = "read past the last scanline";
  return false;
}

bool OpenExrSource::ReadRows(float* rows, int count, int /*threads*/) {
  if (!CheckRowsLeft(count)) return false;
  // A count of 0 succeeds without touching the reader or rows.
  if (count > 0 && !m_reader.ReadRows(m_next, count, rows, m_failure)) {
    m_failed = true;
    return false;
  }
  m_next += count;
  return true;
}

bool OpenExrSource::SkipRows(int count) {
  // Bands are read by their rows' places in the file: nothing to pass over.
  if (!CheckRowsLeft(count)) return false;
  m_next += count;
  return true;
}

namespace {

// Judged from header fields alone; no pixels are decoded.
bool SamePicture(const ExrInfo& a, const ExrInfo& b) {
  return a.width == b.width && a.height == b.height && a.part == b.part && a.partCount == b.partCount &&
         a.channels == b.channels && a.channelNames == b.channelNames && a.pixelType == b.pixelType &&
         a.compression == b.compression && a.tiled == b.tiled && a.rowsPerChunk == b.rowsPerChunk &&
         a.grey == b.grey && a.dataX0 == b.dataX0 && a.dataY0 == b.dataY0 && a.dataX1 == b.dataX1 &&
         a.dataY1 == b.dataY1;
}

}  // namespace

std::unique_ptr<PictureSource> OpenExrSource::OpenAnother() const {
  if (m_failed) return nullptr;
  auto other = std::make_unique<OpenExrSource>();
  std::string error;
  if (m_bytes) {
    // Sharing ownership keeps the bytes alive for the new reader even if this source is destroyed
    // first.
    other->m_bytes = m_bytes;
    if (!other->m_reader.OpenMemory(m_bytes->data(), m_bytes->size(), error)) return nullptr;
  } else if (m_path.empty() || !other->Open(m_path.c_str(), error)) {
    return nullptr;
  }
  // A file given another picture under the same name since is not read.
  return SamePicture(other->Info(), Info()) ? std::move(other) : nullptr;
}
