// Qt widgets for the standard controls: push buttons (push-like radio
// buttons are checkable push buttons), check boxes, radio buttons, group
// boxes, edits, labels and sliders. The window layer keeps the state; the
// widgets show it and turn user input into the layer's user actions.
// Held by tests/platform/qt/qt_backend_test.cpp.
#pragma once

#include <QWidget>

#include "platform/win/window_backend.h"
#include "platform/win/window_state.h"

class QtTopWindow;

// Makes the widget of `state` as a child of `parent`; hidden controls stay hidden.
QWidget* CreateControlWidget(WindowState& state, QWidget* parent, QtTopWindow& top);
// Brings the widget of `state` up to date after a change of the window layer.
void SyncControlWidget(WindowState& state, WindowChange what);
