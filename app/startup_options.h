// The viewer's command line:
// skyvue [--sample] [--teapot] [--reflectance R] [--face-size N] [--quit-after-frame] [ENV.hdr [DIFFUSE.hdr]].
// --sample (the desktop entry's) opens the bundled sample when no file is named.
// The files are opened after the window appears, through the same commands
// as the File menu, as if chosen in their dialogs.
// Held by tests/app/startup_options_test.cpp.
#pragma once

#include <string>

struct StartupOptions {
  std::string environment;  // Load Environment Cubemap
  std::string diffuse;      // Load Environment Diffusemap
  bool teapot = false;      // show the opaque specular teapot
  float reflectance = -1.0f;  // specular reflectance 0..1 to start with; < 0 keeps the slider
  int faceSize = 0;           // face size of the cross a latlong map becomes; 0: the default
  // Open the files, show one frame and quit; messages go to stderr instead
  // of dialogs. For checks of an installed viewer.
  bool quitAfterFrame = false;
};

// The bundled sample file `name` ("sample.hdr"), found beside the program as
// installed (PREFIX/bin/skyvue and PREFIX/share/skyvue/) or as built
// (BUILD/app/main/skyvue and BUILD/share/skyvue/); empty when it is in neither.
std::string BundledSamplePath(const char* name);

enum class StartupAction { Run, PrintedAndExit, Error };

// Parses argv (argv[0] is the program). Prints --help and --version itself;
// for an error `error` holds one line.
StartupAction ParseStartupOptions(int argc, char** argv, StartupOptions& options, std::string& error);

// What the main window opens once it is up; empty by default.
extern StartupOptions g_startupOptions;

// The message the main window posts to itself at the end of OnInitDialog.
constexpr unsigned kOpenStartupFilesMessage = 0x8000 + 1;  // WM_APP + 1
