// The viewer: the framework entry with the Qt window backend.
#include "app/Skyvue.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  // Naming the application object also links it (and the static objects after it) in.
  if (AfxGetApp() != &theApp) return 1;
  QtBackend backend(argc, argv);
  AfxSetBackend(&backend);
  int code = AfxWinMain();
  AfxSetBackend(nullptr);
  return code;
}
