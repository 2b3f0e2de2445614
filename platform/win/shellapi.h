// Files dropped on a window, as the shell hands them over: WM_DROPFILES
// carries an HDROP that the handler reads with DragQueryFile and
// DragQueryPoint and frees with DragFinish. Held by tests/platform/win/shellapi_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/win/afx_types.h"

struct DropState {
  std::vector<std::string> files;  // absolute paths, in the order dropped
  POINT point{0, 0};               // client coordinates of the drop
};
using HDROP = DropState*;

// 0xFFFFFFFF as `index` gives the number of files. Otherwise copies the
// file's path into `buffer` (at most `size` - 1 characters and a 0) and
// returns its length; with a null buffer only the length needed.
UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);
