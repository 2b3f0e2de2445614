// The raw state of the software device, as the Set* calls leave it. Each
// draw derives what it needs from this once (derived_state.h).
#pragma once

#include <vector>

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

class SoftSurface;

constexpr int kStageCount = 8;

struct LightSlot {
  D3DLIGHT7 light{};
  bool defined = false;
  bool enabled = false;
};

struct DeviceState {
  DWORD render[D3DRENDERSTATE_COUNT] = {};
  DWORD stage[kStageCount][D3DTSS_COUNT] = {};
  D3DMATRIX world{};
  D3DMATRIX view{};
  D3DMATRIX projection{};
  D3DMATRIX texture[kStageCount] = {};
  D3DMATERIAL7 material{};
  std::vector<LightSlot> lights;
  SoftSurface* textures[kStageCount] = {};  // each holds a reference
};

// The documented start-up values of every state.
void SetDefaultDeviceState(DeviceState& state, bool hasDepthBuffer);

}  // namespace d3dsoft
