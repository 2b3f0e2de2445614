// The viewer: the framework entry with the Qt window backend.
#include <cstdio>
#include <string>

#include "app/Skyvue.h"
#include "app/startup_options.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  // Naming the application object also links it (and the static objects after it) in.
  if (AfxGetApp() != &theApp) return 1;
  // Our own options first, so --help and --version need no display.
  std::string error;
  switch (ParseStartupOptions(argc, argv, g_startupOptions, error)) {
    case StartupAction::PrintedAndExit:
      return 0;
    case StartupAction::Error:
      std::fprintf(stderr, "skyvue: %s\n", error.c_str());
      return 2;
    case StartupAction::Run:
      break;
  }
  QtBackend backend(argc, argv);
  AfxSetBackend(&backend);
  int code = AfxWinMain();
  AfxSetBackend(nullptr);
  return code;
}
