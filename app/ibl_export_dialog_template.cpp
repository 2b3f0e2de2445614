// Template 141, the Export Image-Based Lighting dialog, in dialog units.
#include "app/resource.h"
#include "app/resources.h"

namespace {

constexpr DWORD kV = WS_VISIBLE;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kV;
constexpr DWORD kText = SS_LEFT | kV;
constexpr ControlClass B = ControlClass::Button;
constexpr ControlClass E = ControlClass::Edit;
constexpr ControlClass S = ControlClass::Static;
constexpr int kNoId = -1;

// The texel choice starts at the first radio button and ends at the "Rotation" label, whose
// WS_GROUP closes the group. The size edit takes typed digits only, while the rotation edit has no
// ES_NUMBER, so a minus sign or a decimal point can be entered. The range beside the size is only
// a label; the edit itself does not enforce it.
const ControlTemplate kControls[] = {
    {S, "Specular cube size:", kNoId, 8, 10, 72, 8, kText},
    {E, "", IDC_IBL_SIZE, 84, 8, 40, 12, kEdit | ES_NUMBER},
    {S, "(16 to 2048)", kNoId, 128, 10, 48, 8, kText},
    {S, "Texels:", kNoId, 8, 28, 72, 8, kText},
    {B, "RGBA 16-bit float", IDC_IBL_RGBA16F, 84, 26, 80, 12, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | kV},
    {B, "RGBA 32-bit float", IDC_IBL_RGBA32F, 84, 40, 80, 12, BS_AUTORADIOBUTTON | kV},
    {S, "Rotation (degrees):", kNoId, 8, 60, 72, 8, kText | WS_GROUP},
    {E, "", IDC_IBL_ROTATE, 84, 58, 40, 12, kEdit},
    {B, "OK", IDOK, 184, 6, 50, 16, BS_DEFPUSHBUTTON | WS_TABSTOP | kV | WS_GROUP},
    {B, "Cancel", IDCANCEL, 184, 26, 50, 16, BS_PUSHBUTTON | WS_TABSTOP | kV},
};

}  // namespace

// The buttons end at 184 + 50 = 234 of 242 units.
const DialogTemplate kIblExportDialogTemplate = {
    IDD_IBL_EXPORT, "Export Image-Based Lighting", "MS Sans Serif", 8, 242, 80,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, kControls,
    sizeof(kControls) / sizeof(kControls[0]),
};
