// skyvue-cli animate ANIM.ani PANO.bmp [...]: the viewer's animation export.
// Load Panorama, Load (the animation file), optionally the Animation Settings
// dialog for the first frame, then Render... with its dialog answered; the
// program writes out%04d.bmp into the current directory, so the command runs
// it inside the output directory.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/resource.h"
#include "platform/win/user_input.h"
#include "tools/cli_command.h"
#include "tools/cli_values.h"
#include "tools/headless_viewer.h"
#include "tools/picture_loading.h"

namespace {

constexpr int kMaxSide = 16384;
// The file's frame count is not bounded; a damaged or foreign file would
// otherwise have the export write files until the disk is full.
constexpr int kMaxExportFrames = 100000;

const OptionSpec kOptions[] = {
    {"size", "WxH", "frame size in pixels, each 1 to 16384 (default 720x480, the Render dialog's)"},
    {"start", "N", "number of the first frame written (default 0)"},
    {"out-dir", "DIR", "directory the frames are written to (default: the current one)"},
};

// Runs the viewer's Render... command inside `dir` and comes back.
bool RenderInDirectory(HeadlessViewer& viewer, const std::string& dir, std::string& error) {
  std::error_code ec;
  const std::filesystem::path back = std::filesystem::current_path(ec);
  if (ec) {
    error = "cannot read the current directory: " + ec.message();
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    error = "cannot enter " + dir + ": " + std::strerror(errno);
    return false;
  }
  viewer.Backend().SetProgress(true);
  viewer.Click(IDC_RENDER);
  viewer.Backend().SetProgress(false);
  if (chdir(back.c_str()) != 0) {
    error = "cannot return to " + back.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int RunAnimate(const ParsedArgs& args) {
  const std::string& animation = args.positional[0];
  const std::string& pano = args.positional[1];
  const std::string outDir = args.Get("out-dir", ".");
  std::string error;
  int width = 0, height = 0, start = 0;
  if (args.Has("size") && !ParseSize(args.Get("size", ""), kMaxSide, width, height))
    return CliError("--size must be WxH with each from 1 to 16384, not '" + args.Get("size", "") + "'");
  if (args.Has("start") && !ParseIntInRange(args.Get("start", ""), 0, 1000000000, start))
    return CliError("--start must be a whole number from 0, not '" + args.Get("start", "") + "'");
  if (!CheckReadable(animation, error) || !CheckReadable(pano, error) || !CheckDirectory(outDir, error))
    return CliError(error);

  HeadlessViewer viewer;
  if (!viewer.Start()) return 1;
  CSkyvueDlg& dlg = viewer.Dlg();
  ViewerBackend& backend = viewer.Backend();
  // Applying the first keyframe redraws; the software view is all that
  // counts here, so the Direct3D frame is left out as the panorama options
  // would leave it out.
  dlg.m_useDirect3D = FALSE;

  backend.QueueFileDialog(ViewerInputPath(pano));
  viewer.Click(IDC_LOAD_PANORAMA);
  if (!viewer.StepSucceeded("Load Panorama")) return 1;
  if (!dlg.m_panoramaImage.m_rows) {
    const std::string reason = BmpFailureReason(pano);
    return CliError("cannot load " + pano + " as a 24-bit BMP panorama" + (reason.empty() ? "" : ": " + reason));
  }

  backend.QueueFileDialog(ViewerInputPath(animation));
  viewer.Click(IDC_LOAD_ANIMATION);
  if (!viewer.StepSucceeded("Load Animation")) return 1;

  if (args.Has("start")) {
    const std::string text = std::to_string(start);
    backend.QueueDialog([&](CDialog& settings) {
      UserTypeText(settings.GetDlgItem(IDC_ANIM_START_FRAME), text.c_str());
      UserClickButton(settings.GetDlgItem(IDOK));
    });
    viewer.Click(IDC_ANIMATION_SETTINGS);
    if (!viewer.StepSucceeded("Animation Settings")) return 1;
  }

  const long long frames = static_cast<long long>(dlg.m_animFrames) - dlg.m_startFrame;
  if (dlg.m_animFrames > 1 && frames <= 0)
    return CliError("the animation has " + std::to_string(dlg.m_animFrames) + " frames (0 to " +
                    std::to_string(dlg.m_animFrames - 1) + "), so starting at " + std::to_string(dlg.m_startFrame) +
                    " leaves none to write");
  if (frames > kMaxExportFrames)
    return CliError(animation + " asks for " + std::to_string(frames) + " frames; at most " +
                    std::to_string(kMaxExportFrames) + " are exported");

  const std::string w = std::to_string(width), h = std::to_string(height);
  backend.QueueDialog([&](CDialog& render) {
    if (width > 0) {
      UserTypeText(render.GetDlgItem(IDC_RENDER_WIDTH), w.c_str());
      UserTypeText(render.GetDlgItem(IDC_RENDER_HEIGHT), h.c_str());
    }
    UserClickButton(render.GetDlgItem(IDOK));
  });
  if (!RenderInDirectory(viewer, outDir, error)) return CliError(error);
  if (!viewer.StepSucceeded("Render")) return 1;
  return 0;
}

}  // namespace

const CliCommand kAnimateCommand = {
    "animate",
    "ANIM.ani PANO.bmp [--size WxH] [--start N] [--out-dir DIR]",
    "export the frames of an animation file over a panorama as numbered BMP files",
    "Runs the viewer's Load Panorama and animation Load, the Animation Settings\n"
    "dialog when --start is given, and Render... with the size typed into its\n"
    "dialog. The viewer writes out0000.bmp, out0001.bmp, ... (from the start\n"
    "frame on) into DIR, replacing files of those names, and each frame is\n"
    "reported on stderr as \"frame i of n\". A message from the viewer (too few\n"
    "keyframes or frames, frames that would not fit on the disk, a frame that\n"
    "could not be written, where the export stops) fails the command.",
    kOptions,
    2,
    2,
    RunAnimate,
};
