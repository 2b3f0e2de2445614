// Makes this test binary start like the program on a machine without a
// usable Direct3D device: SKYVUE_NO_DEVICE is set before the render target
// (static priority 1003) is constructed, whatever the caller's environment.
#include <cstdlib>

namespace {

struct NoDeviceEnvironment {
  NoDeviceEnvironment() { setenv("SKYVUE_NO_DEVICE", "1", 1); }
};

NoDeviceEnvironment g_noDeviceEnvironment __attribute__((init_priority(101)));

}  // namespace
