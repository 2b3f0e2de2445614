// Templates of the About dialog (100) and the settings dialogs (129, 130, 132),
// in dialog units. Radio groups start at a control with WS_GROUP.
#include "app/resource.h"
#include "app/resources.h"

namespace {

// DS_SETFONT goes with the font name and point size that each template names.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// A control without WS_VISIBLE is created hidden, so every style below includes it.
constexpr DWORD kV = WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP | kV;
// The default button is the one Enter presses while no other push button has the focus.
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP | kV;
// ES_AUTOHSCROLL lets text longer than the box scroll; without it, typing stops at the right edge.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kV;
constexpr DWORD kText = SS_LEFT | kV;
// Holds neither WS_GROUP nor WS_TABSTOP: the first button of a group adds both in its own row, and
// the arrow keys move among the rest.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | kV;
constexpr ControlClass B = ControlClass::Button;
constexpr ControlClass E = ControlClass::Edit;
constexpr ControlClass S = ControlClass::Static;
// Many controls share this id, so a lookup by it cannot tell them apart. A control that code has
// to reach needs an id of its own.
constexpr int kNoId = -1;

// A row gives class, text, id, x, y, width, height and style; the icon row adds the icon's id as a
// last field. OK spans 16 to 204 of the dialog's 220 units, which leaves a margin of 16 on both
// sides.
const ControlTemplate kAboutControls[] = {
    {S, "", kNoId, 4, 4, 20, 20, SS_ICON | kV, IDR_MAINFRAME},
    {S, "Skyvue HDR Version 1.3", kNoId, 32, 4, 119, 8, kText | WS_GROUP},
    {S, "Copyright (C) The Skyvue HDR developers", kNoId, 32, 16, 180, 8, kText},
    {S, "Written by the Skyvue HDR developers\nRequires nVidia GeForce 2, DirectX 7.0 or better", kNoId, 32,
     32, 156, 20, kText},
    // Not a tab stop, so that the focus and with it Enter start on OK.
    {B, "http://skyvue-hdr.example.org/", IDC_WEB_ADDRESS, 36, 64, 148, 16, BS_PUSHBUTTON | BS_FLAT | kV},
    {B, "OK", IDOK, 16, 88, 188, 24, kDefault | WS_GROUP},
};

// The five projection buttons have to stay together at the top. WS_GROUP on the first opens their
// group and WS_GROUP on the "Image Format" frame closes it, so checking one clears the other four.
// A row with WS_GROUP put between them would split the choice in two. The three Max buttons touch:
// 148 + 60 = 208, 208 + 60 = 268, and 268 + 56 = 324 stays inside the frame that ends at 328.
const ControlTemplate kPanoramaControls[] = {
    {B, "Spherical Projection", IDC_PANO_SPHERICAL, 12, 20, 112, 12, kRadio | WS_GROUP | WS_TABSTOP},
    {B, "Cylindrical Projection", IDC_PANO_CYLINDRICAL, 12, 40, 112, 12, kRadio},
    {B, "Flat Projection", IDC_PANO_FLAT, 12, 60, 112, 12, kRadio},
    {B, "Cubic Environment", IDC_PANO_CUBIC, 12, 80, 112, 12, kRadio},
    {B, "Radial Projection", IDC_PANO_RADIAL, 12, 100, 112, 12, kRadio},
    {B, "Image Format", kNoId, 4, 4, 128, 116, BS_GROUPBOX | WS_GROUP | kV},
    {B, "Spherical/Cylindrical/Flat Projection", kNoId, 136, 4, 128, 116, BS_GROUPBOX | kV},
    {S, "X Field of View", kNoId, 152, 16, 52, 12, kText},
    {E, "", IDC_PANO_XFOV, 204, 16, 52, 12, kEdit},
    {S, "Y Top Angle", kNoId, 152, 40, 52, 12, kText},
    {E, "", IDC_PANO_YTOP, 204, 40, 52, 12, kEdit},
    {S, "Y Bottom Angle", kNoId, 152, 56, 52, 12, kText},
    {E, "", IDC_PANO_YBOTTOM, 204, 56, 52, 12, kEdit},
    {B, "Use Direct 3D", IDC_PANO_USE_DIRECT3D, 268, 108, 60, 12, BS_AUTOCHECKBOX | WS_TABSTOP | kV},
    {B, "OK", IDOK, 272, 4, 52, 16, kDefault},
    {B, "Cancel", IDCANCEL, 272, 24, 52, 16, kPush},
    {B, "Spherical/Cylindrical/Flat Projection", kNoId, 4, 124, 324, 104, BS_GROUPBOX | kV},
    {S, "Radial Formula", kNoId, 12, 136, 48, 8, kText},
    {E, "", IDC_PANO_RADIAL_FORMULA, 64, 136, 192, 12, kEdit},
    {B, "Angular Map (a)", IDC_PANO_ANGULAR_MAP, 12, 156, 84, 16, kPush},
    {B, "Silver Ball Map = cos(a)", IDC_PANO_SILVER_BALL, 104, 156, 84, 16, kPush},
    {S, "Center Point", kNoId, 12, 184, 48, 12, kText},
    {E, "", IDC_PANO_CENTER, 60, 184, 80, 12, kEdit},
    {B, "Choose", IDC_PANO_CHOOSE_CENTER, 148, 184, 64, 12, kPush},
    {B, "Left/Right Max", IDC_PANO_LEFT_RIGHT_MAX, 148, 204, 60, 12, kPush},
    {S, "Radius", kNoId, 12, 208, 48, 12, kText},
    {E, "", IDC_PANO_RADIUS, 60, 208, 80, 12, kEdit},
    {B, "Top/Bottom Max", IDC_PANO_TOP_BOTTOM_MAX, 208, 204, 60, 12, kPush},
    {B, "Diagonal Max", IDC_PANO_DIAGONAL_MAX, 268, 204, 56, 12, kPush},
};

// Tab order follows the rows, so it starts at OK and not at the edits. The edits lack ES_NUMBER
// and accept any text, which the code reading them has to cope with.
const ControlTemplate kAnimationControls[] = {
    {B, "OK", IDOK, 296, 4, 52, 16, kDefault},
    {B, "Cancel", IDCANCEL, 296, 24, 52, 16, kPush},
    {S, "Animation Frames", kNoId, 4, 4, 60, 12, kText},
    {E, "", IDC_ANIM_FRAMES, 68, 4, 72, 12, kEdit},
    {S, "Start at Frame (0)", kNoId, 4, 20, 60, 12, kText},
    {E, "", IDC_ANIM_START_FRAME, 68, 20, 72, 12, kEdit},
};

// ES_NUMBER keeps letters and signs from being typed, but a box can still be left empty.
// CRenderDialog finds both edits by their ids.
const ControlTemplate kRenderControls[] = {
    {B, "OK", IDOK, 148, 4, 48, 16, kDefault},
    {B, "Cancel", IDCANCEL, 148, 24, 48, 16, kPush},
    {B, "Output Resolution", kNoId, 4, 4, 140, 32, BS_GROUPBOX | kV},
    {S, "Width:", kNoId, 10, 20, 24, 8, kText},
    {E, "", IDC_RENDER_WIDTH, 34, 18, 36, 12, kEdit | ES_NUMBER},
    {S, "Height:", kNoId, 74, 20, 24, 8, kText},
    {E, "", IDC_RENDER_HEIGHT, 102, 18, 36, 12, kEdit | ES_NUMBER},
};

// Taking the array by reference keeps its length: kRenderControls has 7 rows and gives 7. A plain
// pointer does not match the parameter, so passing one fails to compile instead of giving a wrong
// count.
template <size_t N>
constexpr size_t Count(const ControlTemplate (&)[N]) {
  return N;
}

}  // namespace

// A const object at namespace scope is private to its file unless declared extern first, so
// app/resources.h has to stay included for the resource table to link to these templates. The 0
// after the style means no menu.
const DialogTemplate kAboutDialogTemplate = {
    IDD_ABOUTBOX, "About Skyvue", "MS Sans Serif", 8, 220, 121, kDialogStyle, 0, kAboutControls, Count(kAboutControls),
};

const DialogTemplate kPanoramaOptionsTemplate = {
    IDD_PANORAMA_OPTIONS, "Panorama Image Options", "MS Sans Serif", 8, 332, 233, kDialogStyle, 0,
    kPanoramaControls, Count(kPanoramaControls),
};

const DialogTemplate kAnimationOptionsTemplate = {
    IDD_ANIMATION_OPTIONS, "Animation Settings", "MS Sans Serif", 8, 352, 125, kDialogStyle, 0,
    kAnimationControls, Count(kAnimationControls),
};

const DialogTemplate kRenderDialogTemplate = {
    IDD_RENDER_DIALOG, "Render", "MS Sans Serif", 8, 200, 89, kDialogStyle, 0, kRenderControls,
    Count(kRenderControls),
};

// Template 140, the Camera and Keyframes panel: only its frames and labels.
// The controls it shows are the main window's own, moved in while it is open
// (CCameraPanel keeps their places here).
namespace {

// The gaps beside the labels are room for the controls moved in: Theta ends at 32 and Phi starts
// at 92 on the same row. Both columns of frames end at 162, 4 units above the panel's lower edge.
const ControlTemplate kCameraPanelControls[] = {
    {B, "View Controls", kNoId, 4, 4, 180, 84, BS_GROUPBOX | kV},
    {S, "Theta", kNoId, 10, 68, 22, 8, kText},
    {S, "Phi", kNoId, 92, 68, 16, 8, kText},
    {B, "Camera Settings", kNoId, 4, 92, 180, 70, BS_GROUPBOX | kV},
    {S, "X FOV", kNoId, 10, 106, 22, 8, kText},
    {S, "Y FOV", kNoId, 92, 106, 20, 8, kText},
    {B, "Keyframes", kNoId, 188, 4, 200, 92, BS_GROUPBOX | kV},
    {B, "Panorama", kNoId, 188, 100, 200, 62, BS_GROUPBOX | kV},
};

}  // namespace

// Spells out its style because, unlike kDialogStyle, it leaves out DS_MODALFRAME.
const DialogTemplate kCameraPanelTemplate = {
    IDD_CAMERA_PANEL, "Camera and Keyframes", "MS Sans Serif", 8, 392, 166,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, kCameraPanelControls, Count(kCameraPanelControls),
};
