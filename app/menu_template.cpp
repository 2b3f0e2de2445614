// Menu 134 and the string table. The Display menu is the second item of the
// bar; positions inside a pop-up count separators.
#include "app/resource.h"
#include "app/resources.h"

namespace {

// A flat list that describes a tree: a row with MF_POPUP opens a level, and the row with MF_END is
// the last of its level. "(none)" therefore closes "Open Recent", and "Save View As" is back in
// the File menu. "Help" has both flags, being the last item of the bar and a pop-up itself.
// Positions start at 0 and skip nested rows: "Open Recent" is 11 in File, "Save View As" is 12,
// and "Mip Map" is 5 in Display. Inserting a row shifts those after it, for code that addresses
// items by position.
const MenuItemTemplate kMainMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, ID_FILE_LOAD_CUBEMAP, "Load Environment &Cubemap..."},
    {MF_STRING, ID_FILE_DIFFUSE_COLOR, "Choose Diffuse Color..."},
    {MF_STRING, ID_FILE_LOAD_DIFFUSEMAP, "Load Environment &Diffusemap...."},
    {MF_STRING, ID_FILE_COMPUTE_DIFFUSEMAP, "Compute Diffusemap from Environment"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, ID_FILE_EXPORT_DDS, "E&xport DDS cubemap"},
    {MF_STRING, ID_FILE_EXPORT_IBL, "Export Image-Based Lighting…"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, IDC_LOAD_PANORAMA, "Load Panorama\u2026"},
    {MF_STRING, IDC_PANORAMA_SETTINGS, "Panorama Settings\u2026"},
    {MF_SEPARATOR, 0, ""},
    {MF_POPUP, 0, "Open Recent"},
    {MF_STRING | MF_GRAYED | MF_END, ID_FILE_RECENT_NONE, "(none)"},
    {MF_STRING, ID_FILE_SAVE_VIEW, "Save View As\u2026"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, ID_FILE_EXIT, "&Exit"},
    {MF_POPUP, 0, "&Display"},
    {MF_STRING | MF_CHECKED, ID_DISPLAY_BACKGROUND, "Background"},
    {MF_POPUP, 0, "Specular Teapot"},
    {MF_STRING | MF_CHECKED, ID_SPECULAR_INVISIBLE, "Invisible"},
    {MF_STRING, ID_SPECULAR_OPAQUE, "Opaque"},
    {MF_STRING | MF_END, ID_SPECULAR_TRANSPARENT, "Transparent"},
    {MF_STRING, ID_DISPLAY_DIFFUSE_TEAPOT, "Diffuse Teapot"},
    {MF_STRING, ID_DISPLAY_MONOLITH, "Monolith w/Fresnel"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_CHECKED, ID_DISPLAY_MIPMAP, "Mip Map"},
    {MF_STRING | MF_END, ID_DISPLAY_BILINEAR, "Bilinear Interpolation"},
    // Every hidden button of the keyframe editor, sending the button's own command.
    {MF_POPUP, 0, "&Animation"},
    {MF_STRING, ID_ANIMATION_CAMERA_PANEL, "Camera and Keyframes\u2026"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, IDC_KEYFRAME_ADD, "Add Keyframe"},
    {MF_STRING, IDC_KEYFRAME_SET, "Set Keyframe"},
    {MF_STRING, IDC_KEYFRAME_DELETE, "Delete Keyframe"},
    {MF_STRING, IDC_KEYFRAME_PREV, "Previous Keyframe"},
    {MF_STRING, IDC_KEYFRAME_NEXT, "Next Keyframe"},
    {MF_STRING, IDC_KEYFRAME_CURRENT, "Go to Current Keyframe"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, IDC_PREVIEW, "Preview"},
    {MF_STRING, IDC_RENDER, "Render Frames\u2026"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, IDC_LOAD_ANIMATION, "Load Animation\u2026"},
    {MF_STRING, IDC_SAVE_ANIMATION, "Save Animation\u2026"},
    {MF_STRING | MF_END, IDC_ANIMATION_SETTINGS, "Animation Settings\u2026"},
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_STRING | MF_END, ID_HELP_ABOUT, "&About..."},
};

const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Skyvue..."},
};

// A new dialog has to be added here as well as to app/resources.h, since the table passes on only
// these pointers. Only addresses are taken, so the order in which the files' objects are
// initialised does not matter.
const DialogTemplate* const kDialogs[] = {
    &kAboutDialogTemplate, &kMainDialogTemplate, &kPanoramaOptionsTemplate, &kAnimationOptionsTemplate,
    &kRenderDialogTemplate, &kIblExportDialogTemplate, &kCameraPanelTemplate,
};

// The menu is defined further down; its declaration in app/resources.h is enough to take the
// address.
const MenuTemplate* const kMenus[] = {&kMainMenuTemplate};

// Desktop shortcuts; Escape is deliberately none of them.
const ACCEL kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_LOAD_CUBEMAP},
    {FVIRTKEY | FCONTROL | FSHIFT, 'O', ID_FILE_LOAD_DIFFUSEMAP},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE_VIEW},
    {FVIRTKEY | FCONTROL, 'Q', ID_FILE_EXIT},
    {FVIRTKEY | FCONTROL, 'K', ID_ANIMATION_CAMERA_PANEL},
};
// With FVIRTKEY the letters are key codes, not characters, so FSHIFT alone tells Ctrl+O from
// Ctrl+Shift+O.
const AcceleratorTemplate kMainAcceleratorTable = {IDR_MAIN_ACCELERATORS, kMainAccelerators,
                                                    sizeof(kMainAccelerators) / sizeof(kMainAccelerators[0])};
const AcceleratorTemplate* const kAccelerators[] = {&kMainAcceleratorTable};
const IconResource* const kIcons[] = {&kMainIcon};

}  // namespace

const MenuTemplate kMainMenuTemplate = {IDR_MAIN_MENU, kMainMenuItems,
                                        sizeof(kMainMenuItems) / sizeof(kMainMenuItems[0])};

// Built on the first call; later calls return the same object, so the reference stays good until
// the program ends.
const ResourceTable& SkyvueResourceTable() {
  // Each 1 is the length of the array before it and has to be raised by hand when that array
  // grows. The dialog count follows its array.
  static const ResourceTable table = {
      kDialogs, sizeof(kDialogs) / sizeof(kDialogs[0]), kMenus, 1, kStrings, 1, kIcons, 1, kAccelerators, 1,
  };
  return table;
}
