/*
 * Checks the program's static resource tables against the designed values: dialog templates, the
 * main menu, a string and the icon. No window is opened; the template tests read the tables
 * directly through two lookup helpers, while the menu is first built into a MenuState and read
 * through CMenu. Lookups by resource ID go through a global table, so the tests that use them
 * register it first. The numbers are written out here on purpose, which means that a change to a
 * dialog or menu needs the matching change in this file.
 */
#include "app/resources.h"

#include <gtest/gtest.h>

#include <set>

#include "app/resource.h"
#include "platform/win/menu.h"
#include "platform/win/window_state.h"

namespace {

// Returns the first match, or null if there is none. The ID -1 is shared by several labels, so it
// would find just the first of them; use FindByText for those.
const ControlTemplate* FindControl(const DialogTemplate& d, int id) {
  for (size_t i = 0; i < d.controlCount; ++i)
    if (d.controls[i].id == id) return &d.controls[i];
  return nullptr;
}

// Matches the whole text, case included, and returns the first hit. It suits labels without an ID
// of their own; several trackbars share the empty text and must be found by ID.
const ControlTemplate* FindByText(const DialogTemplate& d, const char* text) {
  for (size_t i = 0; i < d.controlCount; ++i)
    if (std::string(d.controls[i].text) == text) return &d.controls[i];
  return nullptr;
}

TEST(MainTemplate, IsTheDesignedSizeWithItsMenuAndSixtyThreeControls) {
  const DialogTemplate& d = kMainDialogTemplate;
  EXPECT_EQ(d.id, 102u);
  EXPECT_EQ(d.cx, 448);
  EXPECT_EQ(d.cy, 389);
  // A horizontal unit is a quarter of the font's base width and a vertical one an eighth of its
  // height. With a 6 x 13 base that gives 448 * 6 / 4 = 672 and 389 * 13 / 8 = 632.1, rounded to
  // 632.
  EXPECT_EQ(DialogUnitsToPixelsX(d.cx), 672);
  EXPECT_EQ(DialogUnitsToPixelsY(d.cy), 632);
  EXPECT_EQ(d.menuId, 134u);
  EXPECT_EQ(d.controlCount, 63u);
  EXPECT_STREQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontPoints, 8);
  // rfind with position 0 can match at the start alone, so this tests the beginning of the caption
  // and leaves the rest open.
  EXPECT_EQ(std::string(d.caption).rfind("Skyvue HDR - Layered HDR Texture Maps - ", 0), 0u);
  std::set<int> ids;
  for (size_t i = 0; i < d.controlCount; ++i)
    if (d.controls[i].id != -1) {
      // insert reports false for a value already present, so a repeated ID fails here. Labels with
      // -1 are left out because they share that value.
      EXPECT_TRUE(ids.insert(d.controls[i].id).second) << d.controls[i].id;
    }
  const int expected[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1012, 1014,
                          1015, 1016, 1017, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029,
                          1030, 1032, 1034, 1035, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046,
                          1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059};
  // The list has 52 IDs, so the other 63 - 52 = 11 controls are the ones with -1. Comparing whole
  // sets catches a missing ID as well as an extra one.
  EXPECT_EQ(ids, std::set<int>(std::begin(expected), std::end(expected)));
}

TEST(MainTemplate, VisibleControlsSitWhereDesigned) {
  struct Case {
    int id;
    const char* text;
    int x, y, cx, cy;
    ControlClass cls;
  };
  const Case cases[] = {
      {1045, "Exposure:  0.00000", 8, 316, 76, 8, ControlClass::Static},
      {1046, "Auto", 84, 316, 31, 10, ControlClass::Button},
      {1047, "Manual", 120, 316, 39, 10, ControlClass::Button},
      {1040, "", 0, 328, 448, 16, ControlClass::Trackbar},
      {-1, "Specular Reflectance:", 4, 344, 80, 8, ControlClass::Static},
      {1058, "1.0", 140, 344, 40, 8, ControlClass::Static},
      {1041, "", 0, 352, 188, 12, ControlClass::Trackbar},
      {-1, "Rotation:", 312, 352, 76, 8, ControlClass::Static},
      {1050, "", 232, 360, 212, 20, ControlClass::Trackbar},
      {-1, "Diffuse Reflectance:", 4, 368, 76, 8, ControlClass::Static},
      {1059, "1.0", 140, 368, 40, 8, ControlClass::Static},
      {1057, "", 0, 376, 188, 12, ControlClass::Trackbar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Labels with the ID -1 are found by their text, the others by ID.
    const ControlTemplate* t = c.id != -1 ? FindControl(kMainDialogTemplate, c.id) : FindByText(kMainDialogTemplate, c.text);
    // Stops before a null pointer is used; the trace gives the text, which is empty for the
    // trackbars.
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text, c.text);
    EXPECT_EQ(t->x, c.x);
    EXPECT_EQ(t->y, c.y);
    EXPECT_EQ(t->cx, c.cx);
    EXPECT_EQ(t->cy, c.cy);
    EXPECT_EQ(t->cls, c.cls);
    EXPECT_TRUE(t->style & WS_VISIBLE);
  }
  // The group box is expected to be the first control, so adding one before it breaks these
  // checks.
  const ControlTemplate& frame = kMainDialogTemplate.controls[0];
  // The button kind is a number in the low bits of the style, not a set of separate flags. It has
  // to be masked and compared, since testing one bit would also match other kinds.
  EXPECT_EQ(frame.style & BS_TYPEMASK, BS_GROUPBOX);
  EXPECT_EQ(frame.x, 4);
  EXPECT_EQ(frame.cx, 440);
  EXPECT_EQ(frame.cy, 312);
  EXPECT_EQ(FindControl(kMainDialogTemplate, 1058)->style & SS_TYPEMASK, SS_RIGHT);
  // Both flags must be set, so the masked value is compared with the pair; a plain test for
  // non-zero would pass with one of them.
  EXPECT_EQ(FindControl(kMainDialogTemplate, 1050)->style & (TBS_AUTOTICKS | TBS_BOTH), TBS_AUTOTICKS | TBS_BOTH);
  EXPECT_TRUE(FindControl(kMainDialogTemplate, 1041)->style & TBS_NOTICKS);
  EXPECT_TRUE(FindControl(kMainDialogTemplate, 1046)->style & BS_PUSHLIKE);
}

TEST(MainTemplate, HiddenControlsKeepTheirKindsAndRedrawIsTheDefaultButton) {
  struct Case {
    int id;
    const char* text;
    DWORD type;
  };
  const Case cases[] = {
      {1004, "Redraw", BS_DEFPUSHBUTTON},        {1000, "Load Panorama", BS_PUSHBUTTON},
      {1034, "Sphere Shape (Toggle)", BS_PUSHBUTTON}, {1028, "Render...", BS_PUSHBUTTON},
      {1017, "Square Aspect Ratio", BS_AUTOCHECKBOX}, {1052, "NoMipMap", BS_AUTOCHECKBOX},
      {1048, "Sine Wave", BS_AUTORADIOBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ControlTemplate* t = FindControl(kMainDialogTemplate, c.id);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text, c.text);
    EXPECT_EQ(t->style & BS_TYPEMASK, c.type);
    // These controls exist in the template but start hidden, so their commands must be reached in
    // another way, such as the menu items with the same IDs.
    EXPECT_FALSE(t->style & WS_VISIBLE);
  }
  for (int id : {1001, 1003}) EXPECT_TRUE(FindControl(kMainDialogTemplate, id)->style & WS_DISABLED);
  for (const char* label : {"Theta", "Phi", "X FOV", "Y FOV", "View Controls", "Camera Settings", "Keyframes"})
    EXPECT_NE(FindByText(kMainDialogTemplate, label), nullptr) << label;
}

// WS_GROUP opens a group that runs until the next control carrying it, in template order. Moving
// one of these controls, or putting another between them, would change which radio buttons exclude
// each other.
TEST(MainTemplate, AutoManualAndSineWaveAreOneRadioGroup) {
  const DialogTemplate& d = kMainDialogTemplate;
  // The pointer difference is the index in the controls array, which gives access to the
  // neighbours.
  size_t autoIndex = static_cast<size_t>(FindControl(d, 1046) - d.controls);
  EXPECT_TRUE(d.controls[autoIndex].style & WS_GROUP);
  EXPECT_EQ(d.controls[autoIndex + 1].id, 1047);
  EXPECT_EQ(d.controls[autoIndex + 2].id, 1048);
  EXPECT_FALSE(d.controls[autoIndex + 1].style & WS_GROUP);
  EXPECT_FALSE(d.controls[autoIndex + 2].style & WS_GROUP);
  // The control after Sine Wave opens a new group and so closes this one.
  EXPECT_TRUE(d.controls[autoIndex + 3].style & WS_GROUP);
}

TEST(MainMenu, HasItsItemsPositionsIdsAndInitialChecks) {
  // The menu tree belongs to root, and CMenu is given a plain pointer to it, so root must live as
  // long as bar is in use.
  std::unique_ptr<MenuState> root = BuildMenuFromTemplate(kMainMenuTemplate);
  ASSERT_NE(root, nullptr);
  CMenu bar(root.get());
  ASSERT_EQ(bar.GetMenuItemCount(), 4);  // File, Display, Animation, Help
  // Positions count separators too, which appear in the list with ID 0 and empty text. Inserting
  // an item therefore shifts the position of those after it.
  struct Item {
    int menu;
    int sub;  // -1: directly in the menu
    int pos;
    UINT id;
    const char* text;
    bool checked;
  };
  const Item items[] = {
      {0, -1, 0, 32771, "Load Environment &Cubemap...", false},
      {0, -1, 1, 32774, "Choose Diffuse Color...", false},
      {0, -1, 2, 32772, "Load Environment &Diffusemap....", false},
      {0, -1, 3, 32786, "Compute Diffusemap from Environment", false},  // beyond the original menu
      {0, -1, 4, 0, "", false},
      {0, -1, 5, 32784, "E&xport DDS cubemap", false},
      {0, -1, 6, 32787, "Export Image-Based Lighting\u2026", false},
      {0, -1, 7, 0, "", false},
      // Beyond the original menu: the hidden panorama buttons, recent maps, the view as a picture.
      {0, -1, 8, 1000, "Load Panorama\u2026", false},
      {0, -1, 9, 1009, "Panorama Settings\u2026", false},
      {0, -1, 10, 0, "", false},
      {0, 11, 0, ID_FILE_RECENT_NONE, "(none)", false},
      {0, -1, 12, ID_FILE_SAVE_VIEW, "Save View As\u2026", false},
      {0, -1, 13, 0, "", false},
      {0, -1, 14, 32773, "&Exit", false},
      {1, -1, 0, 32775, "Background", true},
      {1, 1, 0, 32779, "Invisible", true},
      {1, 1, 1, 32780, "Opaque", false},
      {1, 1, 2, 32781, "Transparent", false},
      {1, -1, 2, 32777, "Diffuse Teapot", false},
      {1, -1, 3, 32778, "Monolith w/Fresnel", false},
      {1, -1, 4, 0, "", false},
      {1, -1, 5, 32782, "Mip Map", true},
      {1, -1, 6, 32783, "Bilinear Interpolation", false},
      // Every hidden keyframe button, by its own ID.
      {2, -1, 0, ID_ANIMATION_CAMERA_PANEL, "Camera and Keyframes\u2026", false},
      {2, -1, 1, 0, "", false},
      {2, -1, 2, 1025, "Add Keyframe", false},
      {2, -1, 3, 1026, "Set Keyframe", false},
      {2, -1, 4, 1024, "Delete Keyframe", false},
      {2, -1, 5, 1022, "Previous Keyframe", false},
      {2, -1, 6, 1021, "Next Keyframe", false},
      {2, -1, 7, 1023, "Go to Current Keyframe", false},
      {2, -1, 8, 0, "", false},
      {2, -1, 9, 1027, "Preview", false},
      {2, -1, 10, 1028, "Render Frames\u2026", false},
      {2, -1, 11, 0, "", false},
      {2, -1, 12, 1002, "Load Animation\u2026", false},
      {2, -1, 13, 1030, "Save Animation\u2026", false},
      {2, -1, 14, 1010, "Animation Settings\u2026", false},
      {3, -1, 0, 32785, "&About...", false},
  };
  for (const Item& it : items) {
    SCOPED_TRACE(it.text);
    CMenu* m = bar.GetSubMenu(it.menu);
    ASSERT_NE(m, nullptr);
    // With sub set, a second step goes down into the popup at that position. {0, 11, 0} is the
    // first entry of the popup at position 11 of the File menu.
    if (it.sub >= 0) m = m->GetSubMenu(it.sub);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMenuItemID(it.pos), it.id);
    CString text;
    m->GetMenuString(static_cast<UINT>(it.pos), text, MF_BYPOSITION);
    EXPECT_STREQ(text, it.text);
    // The state holds several flags, so the check mark is masked out and turned into a bool before
    // the comparison.
    EXPECT_EQ((m->GetMenuState(static_cast<UINT>(it.pos), MF_BYPOSITION) & MF_CHECKED) != 0, it.checked);
  }
  // The list above skips the popup at position 11, so the count makes sure that nothing follows
  // position 14.
  EXPECT_EQ(bar.GetSubMenu(0)->GetMenuItemCount(), 15);
  EXPECT_EQ(bar.GetSubMenu(2)->GetMenuItemCount(), 15);
  CString animation;
  bar.GetMenuString(2, animation, MF_BYPOSITION);
  EXPECT_STREQ(animation, "&Animation");
  EXPECT_EQ(bar.GetSubMenu(1)->GetMenuItemCount(), 7);
  CString popup;
  // A popup has no command ID of its own, so its title is checked here and not in the list.
  bar.GetSubMenu(1)->GetMenuString(1, popup, MF_BYPOSITION);
  EXPECT_STREQ(popup, "Specular Teapot");
  CString display;
  bar.GetMenuString(1, display, MF_BYPOSITION);
  EXPECT_STREQ(display, "&Display");
}

TEST(SettingsTemplates, HaveTheirSizesCaptionsAndControls) {
  struct Case {
    const DialogTemplate* t;
    UINT id;
    const char* caption;
    int cx, cy;
    size_t controls;
  };
  // FindDialogTemplate searches the registered table, so this has to come before the loop.
  AfxSetResourceTable(&SkyvueResourceTable());
  const Case cases[] = {
      {&kAboutDialogTemplate, 100, "About Skyvue", 220, 121, 6},
      {&kPanoramaOptionsTemplate, 129, "Panorama Image Options", 332, 233, 29},
      {&kAnimationOptionsTemplate, 130, "Animation Settings", 352, 125, 6},
      {&kRenderDialogTemplate, 132, "Render", 200, 89, 7},
      {&kIblExportDialogTemplate, 141, "Export Image-Based Lighting", 242, 80, 10},  // beyond the original
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.t->id, c.id);
    EXPECT_STREQ(c.t->caption, c.caption);
    EXPECT_EQ(c.t->cx, c.cx);
    EXPECT_EQ(c.t->cy, c.cy);
    EXPECT_EQ(c.t->controlCount, c.controls);
    // Compares addresses: the lookup by ID must give this very template, not a copy or another one
    // with the same ID.
    EXPECT_EQ(FindDialogTemplate(c.id), c.t);
    const ControlTemplate* ok = FindControl(*c.t, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  }
  // ES_NUMBER makes an edit refuse anything but digits, which is why "1x28" typed into the width
  // reads as 128.
  EXPECT_TRUE(FindControl(kRenderDialogTemplate, 1038)->style & ES_NUMBER);
  EXPECT_TRUE(FindControl(kRenderDialogTemplate, 1002)->style & ES_NUMBER);
  const ControlTemplate* flat = FindControl(kPanoramaOptionsTemplate, 1011);
  EXPECT_EQ(flat->x, 12);
  EXPECT_EQ(flat->y, 60);
  EXPECT_EQ(FindControl(kPanoramaOptionsTemplate, 1033)->style & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(FindControl(kAnimationOptionsTemplate, 1031)->x, 68);
  EXPECT_EQ(FindControl(kAboutDialogTemplate, 1060)->style & BS_FLAT, BS_FLAT);
}

TEST(StringsAndIcon, AboutStringAndA32SquareIcon) {
  // Registered again here because the test may run alone, without the one above it.
  AfxSetResourceTable(&SkyvueResourceTable());
  EXPECT_STREQ(FindStringResource(IDS_ABOUTBOX), "&About Skyvue...");
  const IconResource* icon = FindIconResource(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  EXPECT_EQ(icon->mask[0], 1);           // a transparent corner
  // The mask has one entry per pixel, row by row, so row 16, column 16 is at 16 * 32 + 16 = 528.
  // The value 1 marks transparent and 0 opaque.
  EXPECT_EQ(icon->mask[16 * 32 + 16], 0);  // an opaque middle
}

}  // namespace
