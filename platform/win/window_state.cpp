// Window and menu state trees, and the process-wide focus and capture.
#include "platform/win/window_state.h"

#include "platform/win/menu.h"
#include "platform/win/window_backend.h"
#include "platform/win/wnd.h"

namespace {
// Builds menu trees from flat resource tables, answers queries about a tree of windows and
// controls, and holds the process's one focus and one capture pointer. Parents own their children
// through unique_ptr, while parent links are plain pointers that TopLevel and Contains walk
// upwards. Before a tree is freed, ForgetStatesOf must run while those links still hold, or the
// two globals would dangle.
WindowState* g_focusState = nullptr;
WindowState* g_captureState = nullptr;

bool Contains(WindowState* tree, WindowState* state) {
  for (WindowState* s = state; s; s = s->parent)
    if (s == tree) return true;
  return false;
}
}  // namespace

MenuState::MenuState() = default;
MenuState::~MenuState() = default;

std::unique_ptr<MenuState> BuildMenuFromTemplate(const MenuTemplate& menu) {
  struct Open {
    MenuState* menu;
    bool closing;  // its last item was a pop-up: it ends when that pop-up does
  };
  auto root = std::make_unique<MenuState>();
  std::vector<Open> open{{root.get(), false}};
  for (size_t i = 0; i < menu.itemCount; ++i) {
    if (open.empty()) return nullptr;  // items after the bar's last item
    const MenuItemTemplate& t = menu.items[i];
    MenuItemState item;
    item.flags = t.flags & ~MF_END;
    item.id = t.id;
    item.text = t.text ? t.text : "";
    MenuState* popup = nullptr;
    if (t.flags & MF_POPUP) {
      item.popup = std::make_unique<MenuState>();
      item.popup->parent = open.back().menu;
      popup = item.popup.get();
    }
    open.back().menu->items.push_back(std::move(item));
    if (popup) {
      // A pop-up that is the last item cannot end its menu yet, because its own items follow. With
      // a bar of File (New, Exit) and Help (About), Exit pops File, Help marks the bar as closing,
      // and About pops Help and then the bar, leaving the stack empty.
      if (t.flags & MF_END) open.back().closing = true;
      open.push_back({popup, false});
    } else if (t.flags & MF_END) {
      open.pop_back();
      while (!open.empty() && open.back().closing) open.pop_back();
    }
  }
  if (!open.empty()) return nullptr;  // an unterminated pop-up
  return root;
}

WindowState::WindowState() = default;

WindowState::~WindowState() {
  children.clear();
  // Detach before the default owner goes, so its destructor finds nothing to do.
  if (owner) {
    owner->Attach(nullptr);
  }
  // Matters when another object has taken over as owner: the default one still points here, and
  // its destructor would read this state.
  if (defaultOwner) defaultOwner->Attach(nullptr);
}

WindowState* WindowState::TopLevel() {
  WindowState* s = this;
  while (s->parent) s = s->parent;
  return s;
}

WindowState* WindowState::FindChild(int childId) {
  // Searches direct children only; of duplicate ids, the first in the list wins.
  for (auto& child : children)
    if (child->id == childId) return child.get();
  return nullptr;
}

bool WindowState::IsButtonKind(DWORD buttonType) const {
  return cls == ControlClass::Button && (style & BS_TYPEMASK) == buttonType;
}

bool WindowState::TakesFocus() const {
  return parent && visible && enabled && (style & WS_TABSTOP) && !IsGroupBox() && cls != ControlClass::Static;
}

WindowState* FocusState() { return g_focusState; }

void SetFocusState(WindowState* state) {
  if (g_focusState == state) return;
  g_focusState = state;
  AfxGetBackend().FocusChanged(state);
}

WindowState* CaptureState() { return g_captureState; }

void SetCaptureState(WindowState* state) {
  if (g_captureState == state) return;
  g_captureState = state;
  AfxGetBackend().CaptureChanged(state);
}

void ForgetStatesOf(WindowState* tree) {
  if (Contains(tree, g_focusState)) SetFocusState(nullptr);
  if (Contains(tree, g_captureState)) SetCaptureState(nullptr);
}
