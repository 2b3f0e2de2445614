// SoftSurface: the DirectDraw surfaces of the software device — textures
// (2-D or cube, with mip chains), the render target and the depth buffer.
//
// Conventions: texels are 32-bit X8R8G8B8 (bytes blue, green, red, unused),
// row 0 at the top, pitch 4 × width bytes; a depth buffer holds one float per
// pixel. A cube texture's root is the positive-X face at level 0; faces are
// indexed +X, -X, +Y, -Y, +Z, -Z. All surfaces of one texture live and die
// together: the group is freed when the last reference to any of them goes.
// Held by tests/platform/d3d/surface_test.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/com_object.h"
#include "platform/api/ddraw.h"

namespace d3dsoft {

constexpr int kMaxMipLevels = 16;
constexpr int kCubeFaceCount = 6;

// Number of mip levels a face of this size can hold: floor(log2(max)) + 1.
int FullMipCount(int width, int height);

class SoftSurface final : public IDirectDrawSurface7, private CountedObject {
 public:
  // A mip-mapped texture of `levels` levels (limited to what the size holds),
  // six faces when `cube`. Returns the root with one reference, or null when
  // the size is not positive or too large.
  static SoftSurface* CreateTexture(int width, int height, int levels, bool cube);
  // A single surface with the given capabilities (render target, depth buffer).
  static SoftSurface* CreatePlain(int width, int height, DWORD caps);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) override;
  HRESULT Unlock(RECT* rect) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT ReleaseDC(HDC dc) override;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  uint32_t* Texels() { return m_texels.get(); }
  const uint32_t* Texels() const { return m_texels.get(); }
  float* Depths() { return reinterpret_cast<float*>(m_texels.get()); }
  int PitchTexels() const { return m_width; }
  DWORD Caps() const { return m_caps; }
  DWORD Caps2() const { return m_caps2; }
  bool IsCube() const { return (m_caps2 & DDSCAPS2_CUBEMAP) != 0; }
  // Levels from this one down to the smallest.
  int LevelCount() const { return m_levelsBelow; }
  SoftSurface* NextLevel() const { return m_nextLevel; }
  // Level 0 of a cube face; only on a cube root.
  SoftSurface* Face(int face) const { return m_faces[face]; }
  // The group's root (the texture as bound to a device).
  SoftSurface* Root() const { return m_root; }
  ULONG OwnReferences() const { return m_refs.load(); }

 private:
  SoftSurface(int width, int height, DWORD caps, DWORD caps2);
  ~SoftSurface() override;

  int m_width;
  int m_height;
  DWORD m_caps;
  DWORD m_caps2;
  int m_levelsBelow = 1;
  // Zeroed by calloc: a large block comes straight from the kernel's zero
  // pages, so a big cube texture costs no clearing pass before it is written.
  struct FreeTexels {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t[], FreeTexels> m_texels;
  SoftSurface* m_root = this;
  SoftSurface* m_nextLevel = nullptr;
  SoftSurface* m_faces[kCubeFaceCount] = {};
  std::vector<SoftSurface*> m_members;  // root only: every other surface of the group
  std::atomic<ULONG> m_refs{0};
  std::atomic<ULONG> m_groupRefs{0};  // root only: references to any surface of the group
  bool m_locked = false;
  HDC m_dc = nullptr;
};

// The software surface behind an interface pointer of this device (all
// surfaces are ours), or null.
inline SoftSurface* AsSoftSurface(IDirectDrawSurface7* surface) { return static_cast<SoftSurface*>(surface); }

}  // namespace d3dsoft
