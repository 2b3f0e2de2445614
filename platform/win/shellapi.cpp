// Dropped-file queries.
#include "platform/win/shellapi.h"

#include <algorithm>
#include <cstring>

UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::string& path = drop->files[index];
  if (!buffer) return static_cast<UINT>(path.size());
  if (size == 0) return 0;
  const size_t n = std::min<size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  if (!drop || !point) return FALSE;
  *point = drop->point;
  return TRUE;
}

// The drop belongs to the window layer, which frees it once the message has
// been handled; this only forgets the files.
void DragFinish(HDROP drop) {
  if (drop) drop->files.clear();
}
