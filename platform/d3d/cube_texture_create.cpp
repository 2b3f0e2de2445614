// D3DXCreateCubeMapTexture: six-face mip-mapped X8R8G8B8 textures.
// Faces keep the asked size (square or not, any size); the level count is
// limited to what the face holds, floor(log2(max(w, h))) + 1.
// Held by tests/platform/d3d/surface_test.cpp.
#include <algorithm>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"

namespace {
constexpr DWORD kDefaultFaceSize = 256;
constexpr DWORD kFaceFlags[6] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX,
                                 DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
                                 DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};

DWORD SizeOrDefault(const DWORD* size) {
  return size == nullptr || *size == 0 || *size == D3DX_DEFAULT ? kDefaultFaceSize : *size;
}
}  // namespace

HRESULT D3DXCreateCubeMapTexture(IDirect3DDevice7* device, DWORD* /*flags*/, DWORD cubeFaces,
                                 D3DCOLOR colorEmptyFaces, DWORD* width, DWORD* height,
                                 D3DX_SURFACEFORMAT* format, PALETTEENTRY* /*palette*/,
                                 IDirectDrawSurface7** texture, DWORD* numMipMaps) {
  if (texture == nullptr) return D3DXERR_INVALIDPARAMS;
  *texture = nullptr;
  if (device == nullptr) return D3DXERR_INVALIDPARAMS;
  const DWORD w = SizeOrDefault(width);
  const DWORD h = SizeOrDefault(height);
  if (w > 16384 || h > 16384) return D3DXERR_INVALIDPARAMS;
  const int full = d3dsoft::FullMipCount(static_cast<int>(w), static_cast<int>(h));
  int levels = full;
  if (numMipMaps != nullptr && *numMipMaps != 0 && *numMipMaps != D3DX_DEFAULT) {
    levels = static_cast<int>(std::min<DWORD>(*numMipMaps, static_cast<DWORD>(full)));
  }
  d3dsoft::SoftSurface* root =
      d3dsoft::SoftSurface::CreateTexture(static_cast<int>(w), static_cast<int>(h), levels, true);
  // Sizes were checked above: no texture means no memory for it.
  if (root == nullptr) return DDERR_OUTOFMEMORY;
  // Faces not asked for (0 asks for all six) start in the empty-face colour.
  const DWORD asked = cubeFaces & DDSCAPS2_CUBEMAP_ALLFACES;
  for (int face = 0; face < 6; ++face) {
    if (asked == 0 || (asked & kFaceFlags[face])) continue;
    for (d3dsoft::SoftSurface* level = root->Face(face); level != nullptr; level = level->NextLevel()) {
      std::fill(level->Texels(), level->Texels() + static_cast<size_t>(level->Width()) * level->Height(),
                colorEmptyFaces);
    }
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (format != nullptr) *format = D3DX_SF_X8R8G8B8;
  if (numMipMaps != nullptr) *numMipMaps = static_cast<DWORD>(levels);
  *texture = root;
  return S_OK;
}
