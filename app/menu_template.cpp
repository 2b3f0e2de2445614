// Menu 134 and the string table. The Display menu is the second item of the
// bar; positions inside a pop-up count separators.
#include "app/resource.h"
#include "app/resources.h"

namespace {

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
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_STRING | MF_END, ID_HELP_ABOUT, "&About..."},
};

const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Skyvue..."},
};

const DialogTemplate* const kDialogs[] = {
    &kAboutDialogTemplate, &kMainDialogTemplate, &kPanoramaOptionsTemplate, &kAnimationOptionsTemplate,
    &kRenderDialogTemplate, &kIblExportDialogTemplate,
};

const MenuTemplate* const kMenus[] = {&kMainMenuTemplate};
const IconResource* const kIcons[] = {&kMainIcon};

}  // namespace

const MenuTemplate kMainMenuTemplate = {IDR_MAIN_MENU, kMainMenuItems,
                                        sizeof(kMainMenuItems) / sizeof(kMainMenuItems[0])};

const ResourceTable& SkyvueResourceTable() {
  static const ResourceTable table = {
      kDialogs, sizeof(kDialogs) / sizeof(kDialogs[0]), kMenus, 1, kStrings, 1, kIcons, 1,
  };
  return table;
}
