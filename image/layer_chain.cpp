// The level walk of the layer textures; see layer_chain.h.
#include "image/layer_chain.h"

#include <algorithm>

namespace {

constexpr DDSCAPS2 kNextLevelCaps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};

}  // namespace

// No entry of tops may be null. The chain takes its own reference on each, so the caller's stay
// untouched.
LayerChain StartChain(IDirectDrawSurface7* const tops[3]) {
  LayerChain chain;
  chain.active = true;
  for (int i = 0; i < 3; ++i) {
    chain.current[i] = tops[i];
    chain.current[i]->AddRef();
  }
  return chain;
}

void AdvanceChain(LayerChain& chain) {
  bool thirdAdvanced = false;
  for (int i = 0; i < 3; ++i) {
    IDirectDrawSurface7* next = nullptr;
    if (!chain.current[i]) continue;
    DDSCAPS2 caps = kNextLevelCaps;
    // GetAttachedSurface adds a reference to the surface it returns, so the chain owns next and
    // only gives up the level it leaves.
    const HRESULT hr = chain.current[i]->GetAttachedSurface(&caps, &next);
    chain.current[i]->Release();
    chain.current[i] = SUCCEEDED(hr) ? next : nullptr;
    if (i == 2) thirdAdvanced = SUCCEEDED(hr);
  }
  // The second texture has no vote: if it runs out first, its slot stays null and is skipped while
  // the others go on.
  chain.active = thirdAdvanced && chain.current[0];
  if (!chain.active) EndChain(chain);
}

void EndChain(LayerChain& chain) {
  for (IDirectDrawSurface7*& s : chain.current) {
    if (s) s->Release();
    // Cleared slots make a second call harmless.
    s = nullptr;
  }
  chain.active = false;
}

void ReadLevelSize(IDirectDrawSurface7* surface, int* width, int* height) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size;
  surface->GetSurfaceDesc(&desc);
  *width = static_cast<int>(std::min<DWORD>(desc.dwWidth, 0x7FFFFFFF));
  *height = static_cast<int>(std::min<DWORD>(desc.dwHeight, 0x7FFFFFFF));
}
