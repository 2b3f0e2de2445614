// The viewer: the framework entry with the Qt window backend.
#include <cstdio>
#include <string>

#include "app/Skyvue.h"
#include "app/startup_options.h"
#include "platform/qt/qt_backend.h"

namespace {

// With --quit-after-frame nobody is there to answer a dialog: each message
// becomes one line on stderr, answered with OK, and fails the run.
class QuitAfterFrameBackend : public QtBackend {
 public:
  using QtBackend::QtBackend;
  int RunMessageBox(CWnd*, const std::string& text, const std::string&, UINT) override {
    std::fprintf(stderr, "skyvue: %s\n", text.c_str());
    ++messages;
    return IDOK;
  }
  int messages = 0;
};

}  // namespace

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
  if (g_startupOptions.quitAfterFrame) {
    QuitAfterFrameBackend backend(argc, argv);
    AfxSetBackend(&backend);
    const int code = AfxWinMain();
    AfxSetBackend(nullptr);
    return code != 0 ? code : (backend.messages > 0 ? 1 : 0);
  }
  QtBackend backend(argc, argv);
  AfxSetBackend(&backend);
  int code = AfxWinMain();
  AfxSetBackend(nullptr);
  return code;
}
