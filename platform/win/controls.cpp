// Control state access: check marks, edit flags, static icons and trackbar ranges.
#include "platform/win/controls.h"

#include <algorithm>

#include "platform/win/window_backend.h"

namespace {
// Implements the controls as thin views over a shared WindowState: setters change its fields and,
// where the picture is affected, report the kind of change to the backend through Notify. Without
// a state, getters return zero, null or empty values and setters do nothing or return a failure
// value. Trackbar range changes pass through RangeChanged, which also resets the page and clamps
// the position. Status bar parts are kept as two parallel lists of edges and texts, which must
// stay equally long.
void Notify(WindowState* state, WindowChange what) {
  if (state) AfxGetBackend().StateChanged(*state, what);
}
}  // namespace

int CButton::GetCheck() const { return m_state ? m_state->check : BST_UNCHECKED; }

// Stores the value for this button alone; the other buttons of a radio group are not cleared here.
void CButton::SetCheck(int check) {
  if (!m_state) return;
  m_state->check = check;
  Notify(m_state, WindowChange::Check);
}

// The low word holds the bits specific to the control class; the general WS_ styles lie above it.
UINT CButton::GetButtonStyle() const { return m_state ? (m_state->style & 0xFFFF) : 0; }

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  if (!m_state) return FALSE;
  m_state->style = readOnly ? (m_state->style | ES_READONLY) : (m_state->style & ~ES_READONLY);
  Notify(m_state, WindowChange::Enabled);
  return TRUE;
}

// Hands back the replaced icon without releasing it.
HICON CStatic::SetIcon(HICON icon) {
  if (!m_state) return nullptr;
  HICON previous = m_state->icon;
  m_state->icon = icon;
  Notify(m_state, WindowChange::Icon);
  return previous;
}

HICON CStatic::GetIcon() const { return m_state ? m_state->icon : nullptr; }

namespace {
// std::clamp needs ordered bounds, so an inverted range collapses to its minimum: with range 10 to
// 5, position 7 becomes 10.
void ClampPosition(WindowState* s) { s->pos = std::clamp(s->pos, s->rangeMin, std::max(s->rangeMin, s->rangeMax)); }

// As the common control does, a new range resets the page to a fifth of it.
void RangeChanged(WindowState* s) {
  // A range of 0 to 100 gives a page of 20; 0 to 3 would give 0 and is raised to 1. A custom page
  // size therefore has to be set after the range.
  s->pageSize = std::max(1, (s->rangeMax - s->rangeMin) / 5);
  ClampPosition(s);
  Notify(s, WindowChange::Slider);
}
}  // namespace

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
  if (!m_state) return;
  m_state->rangeMin = minimum;
  m_state->rangeMax = maximum;
  // Both ends are stored first, so the position is clamped and the backend told once, against the
  // complete new range.
  RangeChanged(m_state);
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL) {
  if (!m_state) return;
  m_state->rangeMin = minimum;
  RangeChanged(m_state);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL) {
  if (!m_state) return;
  m_state->rangeMax = maximum;
  RangeChanged(m_state);
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
  minimum = GetRangeMin();
  maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const { return m_state ? m_state->rangeMin : 0; }
int CSliderCtrl::GetRangeMax() const { return m_state ? m_state->rangeMax : 0; }

void CSliderCtrl::SetPos(int pos) {
  if (!m_state) return;
  m_state->pos = pos;
  ClampPosition(m_state);
  Notify(m_state, WindowChange::Slider);
}

int CSliderCtrl::GetPos() const { return m_state ? m_state->pos : 0; }

void CSliderCtrl::SetTicFreq(int freq) {
  if (!m_state) return;
  // GetNumTics divides by this value, so it must not drop below 1.
  m_state->ticFreq = std::max(1, freq);
  Notify(m_state, WindowChange::Slider);
}

BOOL CSliderCtrl::SetTic(int pos) {
  if (!m_state || pos < m_state->rangeMin || pos > m_state->rangeMax) return FALSE;
  m_state->tics.push_back(pos);
  // Keeps the marks in ascending order whatever order they were added in; a repeated position is
  // stored again.
  std::sort(m_state->tics.begin(), m_state->tics.end());
  Notify(m_state, WindowChange::Slider);
  return TRUE;
}

void CSliderCtrl::ClearTics(BOOL) {
  if (!m_state) return;
  m_state->tics.clear();
  Notify(m_state, WindowChange::Slider);
}

int CSliderCtrl::GetNumTics() const {
  if (!m_state || (m_state->style & TBS_NOTICKS)) return 0;
  int count = 2 + static_cast<int>(m_state->tics.size());  // both ends always carry a mark
  if (m_state->style & TBS_AUTOTICKS) {
    int span = m_state->rangeMax - m_state->rangeMin;
    // Subtracting 1 keeps an automatic mark that falls on the maximum from being counted twice.
    // Span 10 with frequency 5 adds one mark, for three in all; frequency 3 adds three, for five.
    // The max covers empty and inverted ranges.
    count += std::max(0, (span - 1) / m_state->ticFreq);
  }
  return count;
}

// Affects no drawing, so the backend is not notified; the same holds for SetPageSize.
int CSliderCtrl::SetLineSize(int size) {
  if (!m_state) return 0;
  int previous = m_state->lineSize;
  m_state->lineSize = size;
  return previous;
}

int CSliderCtrl::GetLineSize() const { return m_state ? m_state->lineSize : 0; }

int CSliderCtrl::SetPageSize(int size) {
  if (!m_state) return 0;
  int previous = m_state->pageSize;
  m_state->pageSize = size;
  return previous;
}

int CSliderCtrl::GetPageSize() const { return m_state ? m_state->pageSize : 0; }

std::vector<WindowState*> RadioGroupOf(WindowState* button) {
  std::vector<WindowState*> group;
  if (!button || !button->parent) return group;
  auto& siblings = button->parent->children;
  size_t index = 0;
  while (index < siblings.size() && siblings[index].get() != button) ++index;
  if (index == siblings.size()) return group;
  // Walks back to the nearest control with WS_GROUP, or to the first sibling if there is none.
  size_t first = index;
  while (first > 0 && !(siblings[first]->style & WS_GROUP)) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    // The first control usually carries WS_GROUP itself, so the flag ends the group just on later
    // ones. Other kinds of control in between are skipped without ending it.
    if (i > first && (siblings[i]->style & WS_GROUP)) break;
    if (siblings[i]->IsRadio()) group.push_back(siblings[i].get());
  }
  return group;
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(ControlClass::Static, text, style, rect, parent, id);
}

BOOL CStatusBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateControl(ControlClass::StatusBar, "", style, rect, parent, id)) return FALSE;
  // Starts with a single empty part that reaches the window's edge.
  m_state->partEdges = {-1};
  m_state->partTexts = {""};
  return TRUE;
}

BOOL CStatusBarCtrl::SetParts(int count, const int* rightEdges) {
  if (!m_state || count < 1 || count > 256 || !rightEdges) return FALSE;
  m_state->partEdges.assign(rightEdges, rightEdges + count);
  // Surviving parts keep their text, added parts start empty, and the list stays as long as
  // partEdges.
  m_state->partTexts.resize(static_cast<size_t>(count));
  Notify(m_state, WindowChange::Text);
  return TRUE;
}

// Returns the full number of parts even when fewer edges are copied, so a null rightEdges just
// asks for the count.
int CStatusBarCtrl::GetParts(int count, int* rightEdges) const {
  if (!m_state) return 0;
  const int parts = static_cast<int>(m_state->partEdges.size());
  for (int i = 0; rightEdges && i < count && i < parts; ++i) rightEdges[i] = m_state->partEdges[static_cast<size_t>(i)];
  return parts;
}

BOOL CStatusBarCtrl::SetText(LPCTSTR text, int part, int) {
  if (!m_state || part < 0 || part >= static_cast<int>(m_state->partTexts.size())) return FALSE;
  std::string& slot = m_state->partTexts[static_cast<size_t>(part)];
  const std::string value = text ? text : "";
  if (slot == value) return TRUE;  // nothing to show anew
  slot = value;
  Notify(m_state, WindowChange::Text);
  return TRUE;
}

CString CStatusBarCtrl::GetText(int part) const {
  if (!m_state || part < 0 || part >= static_cast<int>(m_state->partTexts.size())) return CString();
  return CString(m_state->partTexts[static_cast<size_t>(part)]);
}
