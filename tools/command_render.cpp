// skyvue-cli render ENV OUT.bmp [...]: frames of the viewer's Direct3D
// view. The state is set through the main window's menu commands, controls
// and dialogs, the maps are loaded by its handlers, and each frame is one
// press of "Test" (CSkyvueDlg::RenderFrame); the last frame is read from the
// window's view area.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/resource.h"
#include "core/parallel_for.h"
#include "platform/win/user_input.h"
#include "tools/cli_command.h"
#include "tools/cli_values.h"
#include "tools/face_size_option.h"
#include "tools/headless_viewer.h"
#include "tools/view_picture.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The bound is repeated as a literal in the --frames help and its error message. It also limits
// the list of frame times, to 100000 doubles or 800 kB.
constexpr int kMaxFrames = 100000;

// Entries with nullptr take no value and are only tested with args.Has. The names are repeated as
// strings in ParseSettings and RunRender, so a renamed option must be renamed there too.
const OptionSpec kOptions[] = {
    {"diffuse", "MAP", "diffuse map (.hdr or .exr, any layout), loaded after ENV on its scale"},
    {"diffuse-color", "R,G,B", "tint of the diffuse map, 0-255 each (chosen before --diffuse is loaded)"},
    {"theta", "DEG", "view azimuth in degrees (default 0: along +x)"},
    {"phi", "DEG", "view elevation in degrees (default 0)"},
    {"fov-x", "DEG", "horizontal field of view typed into the X FOV box (default 85.71)"},
    {"exposure", "MODE", "auto (default) or manual:POS with the exposure slider at POS, 0-65536"},
    {"frames", "N", "frames to render, 1 to 100000 (default 1); the last is written"},
    {"specular", "MODE", "specular teapot: invisible (default), opaque or transparent"},
    {"diffuse-teapot", nullptr, "show the diffuse teapot"},
    {"monolith", nullptr, "show the Fresnel monolith"},
    {"no-background", nullptr, "hide the environment background"},
    {"rotation", "RAD", "rotation of the objects in radians (default 0)"},
    {"spec-refl", "POS", "specular reflectance slider position, 0-65536 (default 4096)"},
    {"diff-refl", "POS", "diffuse reflectance slider position, 0-65536 (default 32768)"},
    {"bilinear", nullptr, "bilinear texture filtering (Display > Bilinear Interpolation)"},
    {"no-mip", nullptr, "no mip-mapping (Display > Mip Map unchecked)"},
    {"stats", nullptr, "print the final exposure as the window shows it (label and EV), its multiplier and the median frame time"},
    {"threads", "N", "threads, 1 to 256 (default: SKYVUE_THREADS, else every core it may run on)"},
    kFaceSizeOption,
};

// Holds the options that carry a value to be checked or converted; the plain switches and the
// diffuse path are read from the arguments in RunRender. The defaults stand for options not given.
struct RenderSettings {
  // Theta and phi are in degrees until RunRender converts them; rotation is in radians throughout.
  double theta = 0, phi = 0, rotation = 0;
  bool hasFovX = false;
  // Kept as typed, because it is entered into the window's edit box as text.
  std::string fovX;
  bool manual = false;
  int exposurePos = 0;
  int frames = 1;
  // Zero is only a placeholder: ParseSettings sets a real command whenever it succeeds, also for
  // the default mode.
  UINT specularCommand = 0;
  // Zero is a valid slider position, so -1 marks an option not given, and that slider is left
  // alone.
  int specRefl = -1, diffRefl = -1;
  bool hasColor = false;
  int r = 0, g = 0, b = 0;
  int threads = 0;
  int faceSize = 0;
};

// An absent option counts as success and leaves the value at its default, so callers can chain
// these checks and stop at the first failure with its message in error.
bool ParseDegrees(const ParsedArgs& args, const char* name, double& value, std::string& error) {
  if (!args.Has(name)) return true;
  if (ParseNumberInRange(args.Get(name, ""), -1e6, 1e6, value)) return true;
  error = std::string("--") + name + " must be a number of degrees, not '" + args.Get(name, "") + "'";
  return false;
}

bool ParseSliderPos(const ParsedArgs& args, const char* name, int& value, std::string& error) {
  if (!args.Has(name)) return true;
  if (ParseIntInRange(args.Get(name, ""), 0, 65536, value)) return true;
  error = std::string("--") + name + " must be a slider position from 0 to 65536, not '" + args.Get(name, "") + "'";
  return false;
}

// Runs before a window exists and returns at the first bad value. The settings may then be partly
// filled, so they are to be used only after a true result.
bool ParseSettings(const ParsedArgs& args, RenderSettings& s, std::string& error) {
  if (!ParseDegrees(args, "theta", s.theta, error) || !ParseDegrees(args, "phi", s.phi, error)) return false;
  if (args.Has("fov-x")) {
    double fov = 0;
    s.fovX = args.Get("fov-x", "");
    // The parsed number serves only as a range check and is dropped; the text itself goes on to
    // the X FOV box.
    if (!ParseNumberInRange(s.fovX, 0.01, 179.99, fov)) {
      error = "--fov-x must be a number of degrees between 0.01 and 179.99, not '" + s.fovX + "'";
      return false;
    }
    s.hasFovX = true;
  }
  const std::string exposure = args.Get("exposure", "auto");
  // rfind with position 0 tests for a prefix. "manual:" has 7 characters, so "manual:32768" leaves
  // "32768" to parse, while a bare "manual" falls through to the error below.
  if (exposure.rfind("manual:", 0) == 0) {
    s.manual = true;
    if (!ParseIntInRange(exposure.substr(7), 0, 65536, s.exposurePos)) {
      error = "--exposure manual:POS needs a slider position from 0 to 65536, not '" + exposure + "'";
      return false;
    }
  } else if (exposure != "auto") {
    error = "--exposure must be auto or manual:POS, not '" + exposure + "'";
    return false;
  }
  if (args.Has("frames") && !ParseIntInRange(args.Get("frames", ""), 1, kMaxFrames, s.frames)) {
    error = "--frames must be a whole number from 1 to 100000, not '" + args.Get("frames", "") + "'";
    return false;
  }
  const std::string specular = args.Get("specular", "invisible");
  if (specular == "invisible") s.specularCommand = ID_SPECULAR_INVISIBLE;
  else if (specular == "opaque") s.specularCommand = ID_SPECULAR_OPAQUE;
  else if (specular == "transparent") s.specularCommand = ID_SPECULAR_TRANSPARENT;
  else {
    error = "--specular must be invisible, opaque or transparent, not '" + specular + "'";
    return false;
  }
  if (args.Has("rotation") && !ParseNumberInRange(args.Get("rotation", ""), -1e6, 1e6, s.rotation)) {
    error = "--rotation must be a number of radians, not '" + args.Get("rotation", "") + "'";
    return false;
  }
  if (!ParseSliderPos(args, "spec-refl", s.specRefl, error) || !ParseSliderPos(args, "diff-refl", s.diffRefl, error))
    return false;
  if (args.Has("diffuse-color")) {
    if (!ParseRgb(args.Get("diffuse-color", ""), s.r, s.g, s.b)) {
      error = "--diffuse-color must be R,G,B with each 0 to 255, not '" + args.Get("diffuse-color", "") + "'";
      return false;
    }
    // The tint only affects a diffuse map loaded after it, so without --diffuse it would silently
    // do nothing; that is reported as an error instead.
    if (!args.Has("diffuse")) {
      error = "--diffuse-color tints the diffuse map: give it with --diffuse";
      return false;
    }
    s.hasColor = true;
  }
  if (args.Has("threads") && !ParseThreadCount(args.Get("threads", ""), s.threads)) {
    error = "--threads must be a whole number from 1 to " + std::to_string(kMaxThreads) + ", not '" +
            args.Get("threads", "") + "'";
    return false;
  }
  return ParseFaceSize(args, s.faceSize, error);
}

// Sorts its own copy, so the caller's times keep their frame order. The list must not be empty,
// which --frames guarantees by its minimum of 1. For 1, 2, 4, 9 the result is (2 + 4) / 2 = 3; for
// 1, 3, 4 it is the middle value 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The order is fixed: check options and files, start the viewer, apply settings, load the maps,
// render, then read the window. Once the viewer exists, every return goes through its destructor,
// which closes the window and removes the temporary log folder.
int RunRender(const ParsedArgs& args) {
  const std::string& cross = args.positional[0];
  const std::string& out = args.positional[1];
  RenderSettings s;
  std::string error;
  if (!ParseSettings(args, s, error)) return CliError(error);
  const std::string diffuse = args.Get("diffuse", "");
  // Both maps are checked before the window is created, so a wrong path fails early. An empty
  // --diffuse value counts as no diffuse map.
  if (!CheckReadable(cross, error) || (!diffuse.empty() && !CheckReadable(diffuse, error))) return CliError(error);
  if (s.threads > 0) SetThreadCount(s.threads);

  HeadlessViewer viewer;
  // Start has already printed its reason, so only the exit code is left to give; the same holds
  // for each failed StepSucceeded below.
  if (!viewer.Start()) return 1;
  CSkyvueDlg& dlg = viewer.Dlg();
  ViewerBackend& backend = viewer.Backend();

  // Display settings through the Display menu, as a user would choose them.
  if (args.Has("no-background")) viewer.Menu(ID_DISPLAY_BACKGROUND);
  // Sent in every run, because the default mode has a command of its own.
  viewer.Menu(s.specularCommand);
  if (args.Has("diffuse-teapot")) viewer.Menu(ID_DISPLAY_DIFFUSE_TEAPOT);
  if (args.Has("monolith")) viewer.Menu(ID_DISPLAY_MONOLITH);
  // The command is sent once without looking at the menu's current check mark, so the outcome
  // rests on the state a newly started window has.
  if (args.Has("no-mip")) viewer.Menu(ID_DISPLAY_MIPMAP);
  if (args.Has("bilinear")) viewer.Menu(ID_DISPLAY_BILINEAR);

  // Sliders take their positions without a scroll message, which would draw
  // a frame and, in automatic mode, move the exposure before the first frame.
  if (s.specRefl >= 0) dlg.m_specReflSlider.SetPos(s.specRefl);
  if (s.diffRefl >= 0) dlg.m_diffReflSlider.SetPos(s.diffRefl);
  if (s.manual) {
    // The slider is placed before the click, so manual mode is entered with the requested position
    // already there.
    dlg.m_exposureSlider.SetPos(s.exposurePos);
    UserClickButton(&dlg.m_manualRadio);
  }
  if (s.hasFovX) UserTypeText(&dlg.m_fovXEdit, s.fovX.c_str());
  // No control sets the angles or the rotation absolutely; the frame renderer
  // reads the members (and derives the view direction from the angles).
  dlg.m_theta = static_cast<float>(s.theta * kPi / 180.0);
  dlg.m_phi = static_cast<float>(s.phi * kPi / 180.0);
  // Set here as well, so that the direction agrees with the angles even before the first frame is
  // drawn.
  dlg.m_viewDir.SetFromAngles(dlg.m_theta, dlg.m_phi);
  dlg.m_rotation = static_cast<float>(s.rotation);
  // Collects the messages of all the steps since start-up, so a complaint from any menu command,
  // slider or edit box above is reported under this one name.
  if (!viewer.StepSucceeded("settings")) return 1;

  // Has to be set before the loads below, which turn a latitude-longitude picture into a cube
  // cross.
  dlg.m_latLongFaceSize = s.faceSize;
  // The answer is queued before the menu command, since the command opens the dialog that takes
  // it. ViewerInputPath turns "-" into /dev/stdin, a name the dialog can return like any other
  // path.
  backend.QueueFileDialog(ViewerInputPath(cross));
  viewer.Menu(ID_FILE_LOAD_CUBEMAP);
  if (!viewer.StepSucceeded("Load Cubemap")) return 1;
  if (!diffuse.empty()) {
    // The colour applies to the next diffuse map loaded, so it comes first.
    if (s.hasColor) {
      backend.QueueColor(RGB(s.r, s.g, s.b));
      viewer.Menu(ID_FILE_DIFFUSE_COLOR);
      if (!viewer.StepSucceeded("Choose Diffuse Color")) return 1;
    }
    // The diffuse map follows ENV because it is loaded on that map's scale; swapping the two loads
    // would change the picture.
    backend.QueueFileDialog(ViewerInputPath(diffuse));
    viewer.Menu(ID_FILE_LOAD_DIFFUSEMAP);
    if (!viewer.StepSucceeded("Load Diffusemap")) return 1;
  }

  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(s.frames));
  for (int i = 0; i < s.frames; ++i) {
    // Only the click is timed. The message check comes after the second clock reading, and the
    // steady clock cannot jump when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    viewer.Click(IDC_TEST);
    const auto end = std::chrono::steady_clock::now();
    // Checked after each frame, so a failing renderer stops the run at once instead of repeating
    // its message for every remaining frame.
    if (!viewer.StepSucceeded("Test")) return 1;
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }

  ByteImage frame;
  // Read once after the loop, when the view area holds the last frame; earlier frames are never
  // captured.
  if (!CaptureViewArea(dlg, frame)) return CliError("the main window has no view area to read");
  if (!SavePicture(frame, out, error)) return CliError(error);
  if (args.Has("stats")) {
    // In the window's terms: the exposure label's number and the status bar's stops.
    CString label;
    dlg.m_exposureLabel.GetWindowText(label);
    const std::string text = label.Str();
    const size_t colon = text.find(':');
    // Prints what follows the colon and the one character after it; a label without a colon is
    // printed whole.
    std::printf("exposure: %s\n", colon == std::string::npos ? text.c_str() : text.c_str() + colon + 2);
    // Drops the first three characters of the readout, so a change to its prefix has to be matched
    // here. The temporary string lives until the end of the statement, which keeps the pointer
    // valid during the call.
    std::printf("ev: %s\n", dlg.ExposureReadout().Str().c_str() + 3);
    std::printf("exposure-multiplier: %.8g\n", static_cast<double>(dlg.m_exposure));
    // The median keeps one slow frame, such as the first, from dominating: times of 90, 5 and 6 ms
    // give 6.
    std::printf("median-frame-ms: %.3f\n", Median(frameMs));
  }
  return 0;
}

}  // namespace

// RunRender indexes both positional arguments without a test, so ENV and OUT must be present when
// it is called.
const CliCommand kRenderCommand = {
    "render",
    "ENV OUT.bmp [options]",
    "render frames of the viewer's Direct3D view of an environment map and write the last",
    "Loads ENV (Radiance or OpenEXR, any layout the viewer takes) with the\n"
    "viewer's Load Cubemap (and --diffuse with Load Diffusemap), sets the display\n"
    "through its menu commands and controls, renders the frames with its frame\n"
    "renderer and writes the last 640 x 480 frame as a 24-bit BMP, or as PNG when OUT ends in .png. Automatic exposure\n"
    "steers a little per frame, so it needs many frames to settle. A message\n"
    "from the viewer is printed and fails the command.",
    kOptions,
    2,
    2,
    RunRender,
};
