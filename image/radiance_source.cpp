// Band-by-band Radiance reading; see radiance_source.h.
#include "image/radiance_source.h"

#include "image/color.h"

bool RadianceSource::OpenFile(const char* path) {
  m_status = HdrReadStatus{};
  m_rowsRead = 0;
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
  if (ReadHdrPreamble(m_stream, m_status)) return true;
  m_stream.Close();
  return false;
}

bool RadianceSource::ReadRows(float* rows, int count, int /*threads*/) {
  if (m_status.failure) return false;
  if (count < 0 || count > m_status.count - m_rowsRead) {
    m_status.failure = "read past the last scanline";
    return false;
  }
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(m_status.length);
  for (int i = 0; i < count; ++i) {
    if (ReadScanline(rows + rowFloats * static_cast<std::size_t>(i), m_status.length, m_stream) != 0) {
      m_status.failure = "damaged or truncated pixel data";
      m_stream.Close();
      return false;
    }
  }
  m_rowsRead += count;
  return true;
}
