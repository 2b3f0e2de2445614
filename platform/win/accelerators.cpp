// Accelerator lookup, translation and key names.
#include "platform/win/accelerators.h"

#include "platform/win/wnd.h"

// Matches key-down messages against an accelerator table and spells accelerators out as text.
// TranslateAccelerator reads the modifiers through Held and turns the first matching entry into a
// WM_COMMAND, sent before it returns. AcceleratorText searches the other way, from a command to
// its key, and lets KeyName supply the last part.
HACCEL LoadAccelerators(UINT id) { return FindAcceleratorTemplate(id); }

namespace {

// The top bit of the result marks a key that is down now.
bool Held(int vKey) { return (GetAsyncKeyState(vKey) & 0x8000) != 0; }

std::string KeyName(WORD key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  // The function key codes are consecutive, so VK_F1 + 4 gives "F5".
  if (key >= VK_F1 && key <= VK_F1 + 11) return "F" + std::to_string(key - VK_F1 + 1);
  switch (key) {
    case VK_HOME:
      return "Home";
    case VK_END:
      return "End";
    case VK_DELETE:
      return "Del";
    case VK_RETURN:
      return "Return";
    case VK_SPACE:
      return "Space";
    default:
      return "";
  }
}

}  // namespace

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  if (!hwnd || !table || !msg || msg->message != WM_KEYDOWN) return 0;
  const BYTE held = static_cast<BYTE>((Held(VK_SHIFT) ? FSHIFT : 0) | (Held(VK_CONTROL) ? FCONTROL : 0) |
                                      (Held(VK_MENU) ? FALT : 0));
  for (size_t i = 0; i < table->entryCount; ++i) {
    const ACCEL& a = table->entries[i];
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    // The modifiers must be equal, not merely present: with Ctrl and Shift held, a Ctrl+S entry is
    // passed over and a Ctrl+Shift+S entry can still match.
    if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
    hwnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

std::string AcceleratorText(UINT cmd) {
  const ResourceTable* resources = AfxGetResourceTable();
  if (!resources) return "";
  for (size_t t = 0; t < resources->acceleratorCount; ++t) {
    const AcceleratorTemplate* table = resources->accelerators[t];
    for (size_t i = 0; i < table->entryCount; ++i) {
      const ACCEL& a = table->entries[i];
      if (a.cmd != cmd) continue;
      std::string text;
      if (a.fVirt & FCONTROL) text += "Ctrl+";
      if (a.fVirt & FSHIFT) text += "Shift+";
      if (a.fVirt & FALT) text += "Alt+";
      return text + KeyName(a.key);
    }
  }
  return "";
}
