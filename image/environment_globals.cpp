// Definitions of the environment globals; see environment_globals.h.
#include "image/environment_globals.h"

// Constructed after theApp (1001) and before the render window (1003), so it
// is destroyed after the render window at exit.
__attribute__((init_priority(1002))) FloatImage g_environmentImage;

IDirectDrawSurface7* g_specularLayers[kLayerCount] = {nullptr, nullptr, nullptr};
IDirectDrawSurface7* g_diffuseLayers[kLayerCount] = {nullptr, nullptr, nullptr};

void ReleaseLayerSet(IDirectDrawSurface7* layers[kLayerCount], bool clear) {
  for (int i = 0; i < kLayerCount; ++i) {
    if (layers[i]) {
      layers[i]->Release();
      if (clear) layers[i] = nullptr;
    }
  }
}

void ReleaseAllLayerSetsOnClose() {
  ReleaseLayerSet(g_specularLayers, false);
  ReleaseLayerSet(g_diffuseLayers, false);
}
