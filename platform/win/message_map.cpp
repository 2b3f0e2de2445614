// Message-map search: the class's own table (with its sections) first, then its bases.
#include "platform/win/message_map.h"

namespace {

// Looks up the handler for a message by walking static tables from the object's class towards its
// bases, the first match winning. A section is searched in full at the place where its entry
// stands, so entry order decides between overlapping handlers. OnCmdMsg packs the ID and code into
// WM_COMMAND form, runs the search and calls the entry found.
bool Matches(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam) {
  if (entry.nMessage != message) return false;
  if (message != WM_COMMAND) return true;
  UINT id = LOWORD(wParam);
  // Code 1 is a command from an accelerator; it reaches the menu's handler.
  UINT code = HIWORD(wParam);
  bool codeMatches = entry.nCode == code || (entry.nCode == 0 && code == 1);
  // Both ends of the ID range count: a range of 100 to 109 takes 100 and 109 but not 110.
  return codeMatches && id >= entry.nID && id <= entry.nLastID;
}

const AFX_MSGMAP_ENTRY* FindInEntries(const AFX_MSGMAP_ENTRY* entries, UINT message, WPARAM wParam) {
  for (const AFX_MSGMAP_ENTRY* entry = entries; entry->pfn || entry->pfnSection; ++entry) {
    if (entry->pfnSection) {
      if (const AFX_MSGMAP_ENTRY* found = FindInEntries(entry->pfnSection(), message, wParam)) return found;
    } else if (Matches(*entry, message, wParam)) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, WPARAM wParam) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (const AFX_MSGMAP_ENTRY* found = FindInEntries(map->lpEntries, message, wParam)) return found;
  }
  return nullptr;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // Root of the map chain: the empty table and null base getter end the walk in
  // AfxFindMessageEntry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode, LRESULT* result) {
  WPARAM wParam = MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(nCode));
  const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, wParam);
  if (!entry) return FALSE;
  LRESULT r = entry->pfn(this, wParam, 0);
  if (result) *result = r;
  return TRUE;
}
