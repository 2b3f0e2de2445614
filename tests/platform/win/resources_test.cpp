/*
 * Checks the conversion of dialog units to pixels and the lookup of dialogs, menus, icons and
 * strings in the installed resource table.
 */
#include "platform/win/resources.h"

#include <gtest/gtest.h>

#include "platform/win/afx_types.h"
#include "tests/platform/win/test_dialog.h"

namespace {

TEST(DialogUnits, ConvertWithBaseUnitsSixByThirteenRoundedToNearest) {
  struct Case {
    int du;
    int x;
    int y;
  };
  // x is du * 6 / 4 and y is du * 13 / 8, so 16 gives 24 and 26.
  const Case cases[] = {
      {0, 0, 0},     {1, 2, 2},     // 1.5 and 1.625 round up
      {3, 5, 5},     {4, 6, 7},     // 4.5 → 5; 6.5 → 7
      {16, 24, 26},  {448, 672, 728},
      {389, 584, 632},  // 583.5 → 584; 632.125 → 632
      {-3, -5, -5},     // halves away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.du);
    EXPECT_EQ(DialogUnitsToPixelsX(c.du), c.x);
    EXPECT_EQ(DialogUnitsToPixelsY(c.du), c.y);
  }
}

TEST(ResourceTable, LooksUpByIdAndFindsNothingElse) {
  InstallTestResources();
  ASSERT_NE(FindDialogTemplate(kTestDialogId), nullptr);
  EXPECT_EQ(FindDialogTemplate(kTestDialogId)->cx, 200);
  EXPECT_EQ(FindDialogTemplate(1), nullptr);
  EXPECT_NE(FindMenuTemplate(kTestMenuId), nullptr);
  EXPECT_EQ(FindMenuTemplate(1), nullptr);
  EXPECT_NE(FindIconResource(128), nullptr);
  EXPECT_STREQ(FindStringResource(101), "&About...");
  EXPECT_EQ(FindStringResource(102), nullptr);
  CString s;
  EXPECT_TRUE(s.LoadString(101));
  EXPECT_STREQ(s, "&About...");
  // The string still holds the text of 101, and the failed load must empty it rather than leave
  // the old text.
  EXPECT_FALSE(s.LoadString(102));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(ResourceTable, WithoutATableEveryLookupFails) {
  // The table is shared by the whole program, so it is put back at the end for the tests that run
  // later.
  const ResourceTable* saved = AfxGetResourceTable();
  AfxSetResourceTable(nullptr);
  EXPECT_EQ(FindDialogTemplate(kTestDialogId), nullptr);
  EXPECT_EQ(FindStringResource(101), nullptr);
  AfxSetResourceTable(saved);
}

}  // namespace
