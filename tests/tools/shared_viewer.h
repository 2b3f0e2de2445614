// One headless main window for all in-process tests of the tools binary. The
// program opens its window once per process and keeps the scene meshes it
// creates then for good, so the tests share one window instead of leaking a
// set of meshes per window. It closes at exit, removing its log directory.
#pragma once

#include <gtest/gtest.h>

#include "tools/headless_viewer.h"

inline HeadlessViewer& SharedViewer() {
  static HeadlessViewer viewer;
  static const bool started = viewer.Start();
  EXPECT_TRUE(started);
  return viewer;
}
