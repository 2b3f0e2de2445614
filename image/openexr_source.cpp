// Band-by-band OpenEXR reading; see openexr_source.h.
#include "image/openexr_source.h"

bool OpenExrSource::Open(const char* path, std::string& error) {
  m_next = 0;
  m_failed = false;
  m_failure.clear();
  return m_reader.Open(path, error);
}

bool OpenExrSource::OpenBytes(std::vector<unsigned char> bytes, std::string& error) {
  m_next = 0;
  m_failed = false;
  m_failure.clear();
  m_bytes = std::move(bytes);
  return m_reader.OpenMemory(m_bytes.data(), m_bytes.size(), error);
}

bool OpenExrSource::ReadRows(float* rows, int count, int /*threads*/) {
  if (m_failed) return false;
  if (count < 0 || count > Height() - m_next) {
    m_failed = true;
    m_failure = "read past the last scanline";
    return false;
  }
  if (count > 0 && !m_reader.ReadRows(m_next, count, rows, m_failure)) {
    m_failed = true;
    return false;
  }
  m_next += count;
  return true;
}
