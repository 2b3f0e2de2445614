// skyvue-cli panorama PANO.bmp OUT.bmp [...]: the viewer's software panorama
// view. Load Panorama, the Panorama Image Options dialog (typed into and
// confirmed, with "Use Direct 3D" off) and Redraw run through the main
// window; the 320 x 240 view image is written.
#include <cstdio>

#include "app/resource.h"
#include "platform/win/user_input.h"
#include "tools/cli_command.h"
#include "tools/cli_values.h"
#include "tools/headless_viewer.h"
#include "tools/picture_loading.h"
#include "tools/view_picture.h"

namespace {

// Renders a panorama by operating the viewer's own window, then saves the resulting view.
// RunPanorama checks the option texts and the input file first, and only then starts the headless
// session. Loading, the options dialog and the redraw follow in that order, each ending in
// StepSucceeded so that a message from the viewer stops the command. Answers to dialogs are queued
// before the click that opens them. The field of view is typed in as text, while the view angles
// are written straight into the dialog's members.
constexpr double kPi = 3.141592653589793;

const OptionSpec kOptions[] = {
    {"projection", "KIND", "spherical (default), cylindrical or flat"},
    {"theta", "DEG", "view azimuth in degrees (default 0: along +x)"},
    {"phi", "DEG", "view elevation in degrees (default 0)"},
    {"fov-x", "DEG", "horizontal field of view of the view (default 85.71)"},
    {"pano-fov-x", "DEG", "horizontal angle the picture covers (default 360; flat derives it)"},
    {"top", "DEG", "elevation of the picture's top edge (default 90)"},
    {"bottom", "DEG", "elevation of the picture's bottom edge (default -90)"},
};

// What the queued dialog callback will enter. The angles stay as text because they are typed into
// edit boxes, and the radio button is clicked even for the default projection.
struct PanoramaAnswers {
  int radioId = IDC_PANO_SPHERICAL;
  std::string panoFovX, top, bottom;  // empty: keep the dialog's value
};

// Checks an angle option but hands back its text, not the number. An absent option succeeds and
// leaves text as the caller set it, which is how defaults survive. The range in the message is
// printed with %g, so limits of -1e6 and 1e6 read "-1e+06 to 1e+06".
bool ParseAngleText(const ParsedArgs& args, const char* name, double lo, double hi, std::string& text,
                    std::string& error) {
  if (!args.Has(name)) return true;
  text = args.Get(name, "");
  double value = 0;
  if (ParseNumberInRange(text, lo, hi, value)) return true;
  char range[64];
  std::snprintf(range, sizeof range, "%g to %g", lo, hi);
  error = std::string("--") + name + " must be a number of degrees from " + range + ", not '" + text + "'";
  return false;
}

int RunPanorama(const ParsedArgs& args) {
  const std::string& pano = args.positional[0];
  const std::string& out = args.positional[1];
  std::string error;
  PanoramaAnswers answers;
  const std::string projection = args.Get("projection", "spherical");
  if (projection == "cylindrical") answers.radioId = IDC_PANO_CYLINDRICAL;
  else if (projection == "flat") answers.radioId = IDC_PANO_FLAT;
  else if (projection != "spherical")
    return CliError("--projection must be spherical, cylindrical or flat, not '" + projection + "'");
  // Theta and phi are applied on every run, so they need a default; an empty fovX means that the
  // window's own value is kept.
  std::string theta = "0", phi = "0", fovX;
  if (!ParseAngleText(args, "theta", -1e6, 1e6, theta, error) || !ParseAngleText(args, "phi", -1e6, 1e6, phi, error) ||
      !ParseAngleText(args, "fov-x", 0.01, 179.99, fovX, error) ||
      !ParseAngleText(args, "pano-fov-x", 0, 3600, answers.panoFovX, error) ||
      !ParseAngleText(args, "top", -180, 180, answers.top, error) ||
      !ParseAngleText(args, "bottom", -180, 180, answers.bottom, error))
    return CliError(error);
  if (!CheckReadable(pano, error)) return CliError(error);

  HeadlessViewer viewer;
  if (!viewer.Start()) return 1;
  CSkyvueDlg& dlg = viewer.Dlg();
  viewer.Backend().QueueFileDialog(ViewerInputPath(pano));
  viewer.Click(IDC_LOAD_PANORAMA);
  if (!viewer.StepSucceeded("Load Panorama")) return 1;
  // StepSucceeded only knows of message boxes and unexpected dialogs, so whether a picture really
  // arrived is tested separately.
  if (!dlg.m_panoramaImage.m_rows) {
    const std::string reason = BmpFailureReason(pano);
    return CliError("cannot load " + pano + " as a 24-bit BMP panorama" + (reason.empty() ? "" : ": " + reason));
  }

  bool answered = false;
  // This runs while the settings button's click below is being handled. It captures by reference,
  // so it sees the answers gathered above and reports back through answered.
  viewer.Backend().QueueDialog([&](CDialog& options) {
    answered = true;
    UserClickButton(options.GetDlgItem(answers.radioId));
    if (!answers.panoFovX.empty()) UserTypeText(options.GetDlgItem(IDC_PANO_XFOV), answers.panoFovX.c_str());
    if (!answers.top.empty()) UserTypeText(options.GetDlgItem(IDC_PANO_YTOP), answers.top.c_str());
    if (!answers.bottom.empty()) UserTypeText(options.GetDlgItem(IDC_PANO_YBOTTOM), answers.bottom.c_str());
    auto* direct3D = static_cast<CButton*>(options.GetDlgItem(IDC_PANO_USE_DIRECT3D));
    // A click toggles the check box, so it is sent only when the box is checked; otherwise it
    // would switch Direct3D on.
    if (direct3D && direct3D->GetCheck() == BST_CHECKED) UserClickButton(direct3D);
    // OK comes last because it confirms what has been entered so far.
    UserClickButton(options.GetDlgItem(IDOK));
  });
  viewer.Click(IDC_PANORAMA_SETTINGS);
  if (!viewer.StepSucceeded("Panorama Settings")) return 1;
  // The dialog may never have opened, or Direct3D may still be on; in both cases the redraw would
  // not show the software view asked for.
  if (!answered || dlg.m_useDirect3D) return CliError("the Panorama Image Options dialog did not take the answers");

  if (!fovX.empty()) UserTypeText(&dlg.m_fovXEdit, fovX.c_str());
  // The Theta and Phi boxes only show the angles; set them as the look
  // commands do, with the view direction derived from them.
  double t = 0, p = 0;
  // The results need no check: each text is either "0" or has already passed this same range in
  // ParseAngleText.
  ParseNumberInRange(theta, -1e6, 1e6, t);
  ParseNumberInRange(phi, -1e6, 1e6, p);
  dlg.m_theta = static_cast<float>(t * kPi / 180.0);
  dlg.m_phi = static_cast<float>(p * kPi / 180.0);
  // The direction is stored apart from the angles, so it has to be recomputed whenever they are
  // set directly.
  dlg.m_viewDir.SetFromAngles(dlg.m_theta, dlg.m_phi);
  viewer.Click(IDC_REDRAW);
  if (!viewer.StepSucceeded("Redraw")) return 1;
  // The renderers leave the view empty when its pixels cannot be allocated.
  if (!dlg.m_viewImage.m_rows) return CliError("not enough memory for the view of " + pano);
  if (!SavePicture(dlg.m_viewImage, out, error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kPanoramaCommand = {
    "panorama",
    "PANO.bmp OUT.bmp [options]",
    "render the viewer's software view of a 24-bit BMP panorama",
    "Runs the viewer's Load Panorama, its Panorama Image Options dialog with the\n"
    "given projection and angles (\"Use Direct 3D\" unchecked) and Redraw, and\n"
    "writes the 320 x 240 view as a 24-bit BMP, or PNG when OUT ends in .png.\n"
    "With the flat projection the picture's horizontal angle follows from its\n"
    "vertical one and its aspect, as in the viewer.",
    kOptions,
    2,
    2,
    RunPanorama,
};
