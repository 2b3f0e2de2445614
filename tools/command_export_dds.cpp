// skyvue-cli export-dds ENV [--out-dir DIR]: the viewer's Load Cubemap
// and Export Cubemap, with the file dialogs answered from the command line.
#include <cstdio>
#include <filesystem>

#include "app/resource.h"
#include "tools/cli_command.h"
#include "tools/face_size_option.h"
#include "tools/headless_viewer.h"

namespace {

// Exports an environment map by driving the viewer's own menu commands. Paths and options are
// checked before the viewer starts; after that, each file dialog is answered from a queue, so the
// answers must be queued before the menu command that opens the dialogs. Each step is checked
// before the next one begins.
const OptionSpec kOptions[] = {
    {"out-dir", "DIR", "directory for cubemap1.dds, cubemap2.dds and cubemap3.dds (default: the current one)"},
    kFaceSizeOption,
};

int RunExportDds(const ParsedArgs& args) {
  const std::string& cross = args.positional[0];
  const std::string outDir = args.Get("out-dir", ".");
  std::string error;
  int faceSize = 0;
  if (!ParseFaceSize(args, faceSize, error)) return CliError(error);
  if (!CheckReadable(cross, error) || !CheckDirectory(outDir, error)) return CliError(error);

  HeadlessViewer viewer;
  if (!viewer.Start()) return 1;
  viewer.Dlg().m_latLongFaceSize = faceSize;
  viewer.Backend().QueueFileDialog(cross);
  viewer.Menu(ID_FILE_LOAD_CUBEMAP);
  if (!viewer.StepSucceeded("Load Cubemap")) return 1;

  std::string paths[3];
  for (int i = 0; i < 3; ++i) {
    // File numbers start at 1: with DIR "out", i = 0 gives out/cubemap1.dds. The queue order must
    // match the order of the save dialogs, fine layer first.
    paths[i] = (std::filesystem::path(outDir) / ("cubemap" + std::to_string(i + 1) + ".dds")).string();
    viewer.Backend().QueueFileDialog(paths[i]);
  }
  viewer.Menu(ID_FILE_EXPORT_DDS);
  if (!viewer.StepSucceeded("Export Cubemap")) return 1;
  // Reached only after a successful export, so a failed one lists no paths.
  for (const std::string& path : paths) std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

const CliCommand kExportDdsCommand = {
    "export-dds",
    "ENV [--out-dir DIR] [--face-size N]",
    "load an environment map in the viewer and export its three layer textures as DDS cube maps",
    "Runs the viewer's Load Cubemap on ENV (.hdr or .exr), then Export Cubemap, answering\n"
    "its three save dialogs with DIR/cubemap1.dds (fine layer), cubemap2.dds\n"
    "(middle) and cubemap3.dds (coarse); existing files are replaced. Prints the\n"
    "three paths. A message from the viewer is printed and fails the command.",
    kOptions,
    1,
    1,
    RunExportDds,
};
