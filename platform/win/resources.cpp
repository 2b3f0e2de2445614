// Resource lookup by ID and dialog-unit conversion.
#include "platform/win/resources.h"


namespace {

// Keeps one pointer to the program's resource table and answers ID lookups by scanning the
// matching array from the front. The table is not copied, so it must outlive its use here, and the
// results point into it. Until a table is set, each lookup returns nullptr, the same answer as for
// an unknown ID. The first of two entries with one ID wins.
const ResourceTable* g_resourceTable = nullptr;

// Rounds a·b/c to nearest, halves away from zero, as MulDiv does.
int MulDiv(int a, int b, int c) {
  // The product is widened before multiplying so it cannot overflow int. Half of a positive `c` is
  // added to the magnitude: 7 · 6 / 4 becomes (42 + 2) / 4 = 11, and -7 gives -11.
  long long n = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(n >= 0 ? (n + half) / c : -((-n + half) / c));
}

}  // namespace

void AfxSetResourceTable(const ResourceTable* table) { g_resourceTable = table; }
const ResourceTable* AfxGetResourceTable() { return g_resourceTable; }

const DialogTemplate* FindDialogTemplate(UINT id) {
  if (!g_resourceTable) return nullptr;
  for (size_t i = 0; i < g_resourceTable->dialogCount; ++i)
    if (g_resourceTable->dialogs[i]->id == id) return g_resourceTable->dialogs[i];
  return nullptr;
}

const MenuTemplate* FindMenuTemplate(UINT id) {
  if (!g_resourceTable) return nullptr;
  for (size_t i = 0; i < g_resourceTable->menuCount; ++i)
    if (g_resourceTable->menus[i]->id == id) return g_resourceTable->menus[i];
  return nullptr;
}

const IconResource* FindIconResource(UINT id) {
  if (!g_resourceTable) return nullptr;
  for (size_t i = 0; i < g_resourceTable->iconCount; ++i)
    if (g_resourceTable->icons[i]->id == id) return g_resourceTable->icons[i];
  return nullptr;
}

const char* FindStringResource(UINT id) {
  if (!g_resourceTable) return nullptr;
  for (size_t i = 0; i < g_resourceTable->stringCount; ++i)
    if (g_resourceTable->strings[i].id == id) return g_resourceTable->strings[i].text;
  return nullptr;
}

const AcceleratorTemplate* FindAcceleratorTemplate(UINT id) {
  if (!g_resourceTable) return nullptr;
  for (size_t i = 0; i < g_resourceTable->acceleratorCount; ++i)
    if (g_resourceTable->accelerators[i]->id == id) return g_resourceTable->accelerators[i];
  return nullptr;
}

int DialogUnitsToPixelsX(int du) { return MulDiv(du, 6, 4); }
int DialogUnitsToPixelsY(int du) { return MulDiv(du, 13, 8); }

