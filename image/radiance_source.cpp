// Band-by-band Radiance reading; see radiance_source.h.
#include "image/radiance_source.h"

#include "image/color.h"

bool RadianceSource::OpenFile(const char* path) {
  m_status = HdrReadStatus{};
  m_rowsRead = 0;
  // The status was reset just above, so a failed open leaves a null failure and the caller turns
  // to errno.
  if (!m_stream.OpenFile(path)) return false;
  return Start();
}

bool RadianceSource::OpenMemory(const void* data, std::size_t size) {
  m_status = HdrReadStatus{};
  m_rowsRead = 0;
  m_stream.OpenMemory(data, size);
  return Start();
}

bool RadianceSource::Open(ByteStream& stream) {
  m_status = HdrReadStatus{};
  m_rowsRead = 0;
  m_stream.TakeOver(stream);
  return Start();
}

bool RadianceSource::Start() {
  if (ReadHdrPreamble(m_stream, m_status)) {
    // The preamble has been consumed by now, so this position is the first scanline's; OpenAnother
    // starts its reader there.
    m_dataOffset = m_stream.Position();
    return true;
  }
  m_stream.Close();
  return false;
}

bool RadianceSource::CheckRowsLeft(int count) {
  if (m_status.failure) return false;
  // Compares with the rows left instead of adding to the rows read, which could overflow. With 100
  // rows and 90 read, a request for 20 exceeds the 10 left and fails.
  if (count >= 0 && count <= m_status.count - m_rowsRead) return true;
  m_status.failure = "read past the last scanline";
  return false;
}

void RadianceSource::Fail() {
  // The failure text is what makes CheckRowsLeft refuse later reads, so none of them reaches the
  // closed stream.
  m_status.failure = "damaged or truncated pixel data";
  m_stream.Close();
}

bool RadianceSource::ReadRows(float* rows, int count, int /*threads*/) {
  if (!CheckRowsLeft(count)) return false;
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(m_status.length);
  for (int i = 0; i < count; ++i) {
    if (ReadScanline(rows + rowFloats * static_cast<std::size_t>(i), m_status.length, m_stream, m_scratch) != 0) {
      Fail();
      return false;
    }
  }
  m_rowsRead += count;
  return true;
}

bool RadianceSource::SkipRows(int count) {
  if (!CheckRowsLeft(count)) return false;
  for (int i = 0; i < count; ++i) {
    if (SkipScanline(m_status.length, m_stream, m_scratch) != 0) {
      Fail();
      return false;
    }
  }
  m_rowsRead += count;
  return true;
}

std::unique_ptr<PictureSource> RadianceSource::OpenAnother() const {
  if (m_status.failure || m_status.length <= 0) return nullptr;
  auto other = std::make_unique<RadianceSource>();
  if (!m_stream.OpenAnother(other->m_stream, m_dataOffset)) return nullptr;
  // The row count is not copied: the new reader keeps its initial 0 and starts at the top, however
  // far this one has read.
  other->m_status = m_status;
  other->m_dataOffset = m_dataOffset;
  return other;
}
