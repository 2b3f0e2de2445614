// Template 102, the main window: 448 × 389 dialog units (672 × 632 pixels).
// The visible controls sit below the view's group box; the hidden ones are
// laid out inside the view area, where the rendered picture covers them.
// Auto, Manual and Sine Wave follow each other so that they form one radio group.
#include "app/resource.h"
#include "app/resources.h"

namespace {

// The styles below leave this flag out, unlike those of the smaller dialogs, so a control of this
// window is hidden unless its own row adds it.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// The automatic style flips the check mark itself before the click is reported, so a click handler
// sees the new state.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// For text that the program writes and the user only reads. A disabled control cannot take the
// focus, so the tab stop that comes with kEdit has no effect while it is disabled.
constexpr DWORD kDisplayEdit = kEdit | ES_READONLY | WS_DISABLED;
// The tab stop lets a slider take the focus and be moved with the arrow keys.
constexpr DWORD kSlider = WS_TABSTOP;
constexpr ControlClass B = ControlClass::Button;
constexpr ControlClass E = ControlClass::Edit;
constexpr ControlClass S = ControlClass::Static;
constexpr ControlClass T = ControlClass::Trackbar;
// Frames and fixed captions share this id; a control that handlers or the camera panel have to
// find needs its own.
constexpr int kNoId = -1;

// Row order matters here, because WS_GROUP reaches from the control that has it to the next one
// that has it. The exposure modes run from Auto to the "Specular Reflectance" label. Sine Wave
// lacks kVisible but is still in that group, so checking it clears Auto and Manual. By the sizes
// above, one unit is 1.5 pixels across and 1.625 down, which makes the view frame of 440 × 312
// units 660 × 507 pixels. The hidden controls all end by 208 units down, inside that frame.
const ControlTemplate kMainControls[] = {
    // Visible: the view frame and the exposure, reflectance and rotation rows.
    {B, "", kNoId, 4, 0, 440, 312, BS_GROUPBOX | kVisible},
    {S, "Exposure:  0.00000", IDC_EXPOSURE_LABEL, 8, 316, 76, 8, SS_LEFT | kVisible},
    {T, "", IDC_EXPOSURE_SLIDER, 0, 328, 448, 16, TBS_BOTH | kSlider | kVisible},
    {B, "Auto", IDC_AUTO, 84, 316, 31, 10, BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP | kVisible},
    {B, "Manual", IDC_MANUAL, 120, 316, 39, 10, BS_AUTORADIOBUTTON | BS_PUSHLIKE | kVisible},
    {B, "Sine Wave", IDC_SINE_WAVE, 164, 316, 48, 10, BS_AUTORADIOBUTTON},
    {S, "Specular Reflectance:", kNoId, 4, 344, 80, 8, SS_LEFT | WS_GROUP | kVisible},
    {S, "1.0", IDC_SPEC_REFL_LABEL, 140, 344, 40, 8, SS_RIGHT | kVisible},
    {T, "", IDC_SPEC_REFL_SLIDER, 0, 352, 188, 12, TBS_BOTH | TBS_NOTICKS | kSlider | kVisible},
    {S, "Rotation:", kNoId, 312, 352, 76, 8, SS_LEFT | kVisible},
    {T, "", IDC_ROTATION_SLIDER, 232, 360, 212, 20, TBS_AUTOTICKS | TBS_BOTH | kSlider | kVisible},
    {S, "Diffuse Reflectance:", kNoId, 4, 368, 76, 8, SS_LEFT | kVisible},
    {S, "1.0", IDC_DIFF_REFL_LABEL, 140, 368, 40, 8, SS_RIGHT | kVisible},
    {T, "", IDC_DIFF_REFL_SLIDER, 0, 376, 188, 12, TBS_BOTH | TBS_NOTICKS | kSlider | kVisible},

    // Hidden: view controls.
    {B, "View Controls", kNoId, 12, 8, 196, 120, BS_GROUPBOX | WS_GROUP},
    {B, "Up", IDC_LOOK_UP, 60, 20, 40, 14, kPush},
    {B, "Left", IDC_LOOK_LEFT, 16, 38, 40, 14, kPush},
    {B, "Right", IDC_LOOK_RIGHT, 104, 38, 40, 14, kPush},
    {B, "Down", IDC_LOOK_DOWN, 60, 56, 40, 14, kPush},
    {B, "Redraw", IDC_REDRAW, 152, 20, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {B, "Test", IDC_TEST, 152, 38, 48, 14, kPush},
    {B, "Sphere Shape (Toggle)", IDC_SPHERE_SHAPE, 152, 56, 48, 14, kPush},
    {B, "Load Panorama", IDC_LOAD_PANORAMA, 16, 76, 60, 14, kPush},
    {E, "", IDC_PANORAMA_FILE, 80, 76, 120, 12, kDisplayEdit},
    {B, "Panorama Settings", IDC_PANORAMA_SETTINGS, 16, 94, 76, 14, kPush},
    {B, "Window Popup", IDC_WINDOW_POPUP, 100, 94, 60, 14, kPush},

    // Hidden: camera settings.
    {B, "Camera Settings", kNoId, 12, 132, 196, 76, BS_GROUPBOX | WS_GROUP},
    {S, "Theta", kNoId, 20, 146, 30, 8, SS_LEFT},
    {E, "", IDC_THETA, 54, 144, 40, 12, kEdit},
    {S, "Phi", kNoId, 104, 146, 24, 8, SS_LEFT},
    {E, "", IDC_PHI, 130, 144, 40, 12, kEdit},
    {S, "X FOV", kNoId, 20, 164, 30, 8, SS_LEFT},
    {E, "", IDC_FOVX, 54, 162, 40, 12, kEdit},
    {S, "Y FOV", kNoId, 104, 164, 24, 8, SS_LEFT},
    {E, "", IDC_FOVY, 130, 162, 40, 12, kEdit},
    {B, "Square Aspect Ratio", IDC_SQUARE_ASPECT, 20, 182, 100, 10, kCheck},

    // Hidden: keyframes and animation.
    {B, "Keyframes", kNoId, 216, 8, 220, 120, BS_GROUPBOX | WS_GROUP},
    {E, "", IDC_KEYFRAME, 224, 20, 32, 12, kEdit},
    {S, "/ 0", IDC_KEYFRAME_COUNT, 260, 22, 30, 8, SS_LEFT},
    {B, "Prev", IDC_KEYFRAME_PREV, 296, 20, 40, 14, kPush},
    {B, "Next", IDC_KEYFRAME_NEXT, 340, 20, 40, 14, kPush},
    {B, "Current", IDC_KEYFRAME_CURRENT, 384, 20, 44, 14, kPush},
    {B, "Add", IDC_KEYFRAME_ADD, 224, 40, 40, 14, kPush},
    {B, "Set", IDC_KEYFRAME_SET, 268, 40, 40, 14, kPush},
    {B, "Delete", IDC_KEYFRAME_DELETE, 312, 40, 40, 14, kPush},
    {B, "Load", IDC_LOAD_ANIMATION, 224, 60, 40, 14, kPush},
    {B, "Save", IDC_SAVE_ANIMATION, 268, 60, 40, 14, kPush},
    {E, "", IDC_ANIMATION_FILE, 312, 60, 116, 12, kDisplayEdit},
    {B, "Settings", IDC_ANIMATION_SETTINGS, 224, 80, 48, 14, kPush},
    {B, "Preview", IDC_PREVIEW, 276, 80, 48, 14, kPush},
    {B, "Render...", IDC_RENDER, 328, 80, 48, 14, kPush},

    // Hidden: maps, colours and display switches.
    {B, "Load Cubemap", IDC_LOAD_CUBEMAP, 216, 136, 64, 14, kPush},
    {B, "Export Cubemap", IDC_EXPORT_CUBEMAP, 284, 136, 64, 14, kPush},
    {B, "Load Diffusemap", IDC_LOAD_DIFFUSEMAP, 352, 136, 64, 14, kPush},
    {B, "Specular Color", IDC_SPECULAR_COLOR, 216, 154, 64, 14, kPush},
    {B, "Diffuse Color", IDC_DIFFUSE_COLOR, 284, 154, 64, 14, kPush},
    {B, "Display Background", IDC_DISPLAY_BACKGROUND, 216, 174, 100, 10, kCheck},
    {B, "Display Specular Teapot", IDC_DISPLAY_SPEC_TEAPOT, 216, 186, 100, 10, kCheck},
    {B, "Transparent", IDC_TRANSPARENT, 216, 198, 100, 10, kCheck},
    {B, "Display Diffuse Teapot", IDC_DISPLAY_DIFFUSE_TEAPOT, 320, 174, 100, 10, kCheck},
    {B, "Display Monolith", IDC_DISPLAY_MONOLITH, 320, 186, 100, 10, kCheck},
    {B, "NoMipMap", IDC_NO_MIPMAP, 320, 198, 56, 10, kCheck},
    {B, "Bilinear", IDC_BILINEAR, 380, 198, 50, 10, kCheck},
};

}  // namespace

// This template names a menu where the smaller dialogs have 0. The sliders use the full width of
// 448 units, and the lowest one ends at 376 + 12 = 388 of 389, so a further row needs a taller
// window. Many of the hidden buttons have ids that the main menu sends as well, such as
// IDC_PREVIEW and IDC_KEYFRAME_ADD. Changing such an id in one table but not in the other would
// part the menu item from its button.
const DialogTemplate kMainDialogTemplate = {
    IDD_SKYVUE_DIALOG,
    "Skyvue HDR - Layered HDR Texture Maps - by the Skyvue HDR developers",
    "MS Sans Serif",
    8,
    448,
    389,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    IDR_MAIN_MENU,
    kMainControls,
    sizeof(kMainControls) / sizeof(kMainControls[0]),
};
