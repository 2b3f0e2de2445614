// FloatImage rows handed out band by band; see float_image_source.h.
#include "image/float_image_source.h"

#include <cstring>

#include "image/float_image.h"

int FloatImageSource::Width() const { return m_image.m_rows ? m_image.m_width : 0; }
int FloatImageSource::Height() const { return m_image.m_rows ? m_image.m_height : 0; }

// Subtracting avoids the overflow that m_next + count could hit: with 10 rows and m_next at 8, a
// count of 2 passes and 3 fails. A refusal leaves m_next where it was.
bool FloatImageSource::CheckRowsLeft(int count) {
  if (count >= 0 && count <= Height() - m_next) return true;
  m_failure = "read past the last row";
  return false;
}

bool FloatImageSource::SkipRows(int count) {
  if (!CheckRowsLeft(count)) return false;
  m_next += count;
  return true;
}

// Packs the rows into `rows` without gaps, so it must hold count * 3 * width floats.
bool FloatImageSource::ReadRows(float* rows, int count, int /*threads*/) {
  if (!CheckRowsLeft(count)) return false;
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(m_image.m_width);
  for (int i = 0; i < count; ++i)
    std::memcpy(rows + rowFloats * static_cast<std::size_t>(i), m_image.m_rows[m_next + i], rowFloats * sizeof(float));
  m_next += count;
  return true;
}
