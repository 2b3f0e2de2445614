// CString formatting and resource loading.
#include "platform/win/afx_types.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/win/resources.h"

// Fills a CString from a printf-style format or from the string resources, replacing the old text
// even on failure.
void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    m_text.clear();
  } else {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  const char* text = FindStringResource(id);
  m_text = text ? text : "";
  return text != nullptr;
}
