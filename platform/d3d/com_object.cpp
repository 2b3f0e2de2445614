// Live-object counter of the software device (see com_object.h).
#include "platform/d3d/com_object.h"

namespace {
std::atomic<long> g_liveObjects{0};
}

long LiveD3DObjectCount() { return g_liveObjects.load(); }

namespace d3dsoft {
void CountObjectCreated() { ++g_liveObjects; }
void CountObjectDestroyed() { --g_liveObjects; }
}  // namespace d3dsoft
