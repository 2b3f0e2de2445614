// skyvue-cli keyframes ANIM.ani: the keyframe track of an animation file as
// the viewer's Load reads it, one line per keyframe.
#include <cstdio>

#include "app/resource.h"
#include "tools/cli_command.h"
#include "tools/headless_viewer.h"

namespace {

// Prints the frame count and the keyframes of an animation file after letting the viewer load it.
// RunKeyframes starts a headless session, queues the file name as the answer to the file dialog,
// clicks the load button and then reads the track out of the dialog's members. The load is checked
// before the first line is printed, so a failed one leaves no partial listing.
constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

int RunKeyframes(const ParsedArgs& args) {
  const std::string& animation = args.positional[0];
  std::string error;
  if (!CheckReadable(animation, error)) return CliError(error);

  HeadlessViewer viewer;
  // Start has already printed its reason, so only the exit status is left to give.
  if (!viewer.Start()) return 1;
  CSkyvueDlg& dlg = viewer.Dlg();
  // Load applies the first keyframe and redraws; nothing needs drawing here.
  dlg.m_useDirect3D = FALSE;
  viewer.Backend().QueueFileDialog(ViewerInputPath(animation));
  viewer.Click(IDC_LOAD_ANIMATION);
  if (!viewer.StepSucceeded("Load Animation")) return 1;

  std::printf("frames: %d\nkeyframes: %d\n", dlg.m_animFrames, dlg.m_keyframes.GetSize());
  for (int i = 0; i < dlg.m_keyframes.GetSize(); ++i) {
    const Keyframe& k = dlg.m_keyframes.ElementAt(i);
    // The angles are held in radians: a theta of 0.5 prints as 28.647890.
    std::printf("%d %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", i + 1, k.theta * kDegreesPerRadian,
                k.phi * kDegreesPerRadian, static_cast<double>(k.up.x), static_cast<double>(k.up.y),
                static_cast<double>(k.up.z), k.fovX * kDegreesPerRadian, k.fovY * kDegreesPerRadian);
  }
  return 0;
}

}  // namespace

const CliCommand kKeyframesCommand = {
    "keyframes",
    "ANIM.ani",
    "print the frame count and the keyframes of an animation file",
    "Reads the file with the viewer's animation Load and prints \"frames: F\",\n"
    "\"keyframes: K\", then per keyframe its number (from 1), theta, phi, the up\n"
    "vector's x, y and z, and the horizontal and vertical fields of view; angles\n"
    "in degrees, all with six decimals. A short file reads as zeros, as in the\n"
    "viewer.",
    {},
    1,
    1,
    RunKeyframes,
};
