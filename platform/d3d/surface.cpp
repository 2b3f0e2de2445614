// DirectDraw surfaces of the software device (see surface.h).
#include "platform/d3d/surface.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/huge_pages.h"
#include "platform/gdi/device_context.h"

namespace d3dsoft {
namespace {

// With sides up to 16384, a full chain has 15 levels, which stays within kMaxMipLevels, and the
// byte count of a surface (4 × 16384 × 16384) still fits in a 32-bit int.
constexpr int kMaxSurfaceSide = 16384;
constexpr DWORD kDdpfZBuffer = 0x400;
// Listed in face-index order, +X first. CreateTexture tags faces from this table and
// GetAttachedSurface searches it, so a reordering would change which face is the root.
constexpr DWORD kFaceFlags[kCubeFaceCount] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX,
                                              DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
                                              DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};

// The caller must fill in dwSize before the call; the descriptor is otherwise treated as output
// only.
bool AcceptsDescSize(const DDSURFACEDESC2* desc) {
  return desc != nullptr && (desc->dwSize == kDdSurfaceDesc2Size || desc->dwSize == sizeof(DDSURFACEDESC2));
}

}  // namespace

// Halves the longer side until it reaches 1. For 640 × 480 the sides run 640, 320, 160, 80, 40,
// 20, 10, 5, 2, 1, giving 10 levels.
int FullMipCount(int width, int height) {
  int side = width > height ? width : height;
  int count = 1;
  while (side > 1) {
    side >>= 1;
    ++count;
  }
  return count;
}

SoftSurface::SoftSurface(int width, int height, DWORD caps, DWORD caps2)
    : m_width(width),
      m_height(height),
      m_caps(caps),
      m_caps2(caps2),
      m_texels(static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height),
                                                  sizeof(uint32_t)))) {
  // calloc may return null for a zero-sized request, so null counts as out of memory only when
  // both sides are positive.
  if (!m_texels && width > 0 && height > 0) throw std::bad_alloc();
  AdviseHugePages(m_texels.get(), sizeof(uint32_t) * static_cast<size_t>(width) * static_cast<size_t>(height));
}

void SoftSurface::FreeTexels::operator()(uint32_t* p) const { std::free(p); }

// The device context draws straight into m_texels, so it goes first, while the texels still exist;
// they are freed after this body. Only a root has entries in m_members, so deleting a member never
// cascades further.
SoftSurface::~SoftSurface() {
  if (m_dc != nullptr) DeletePixelTargetDC(m_dc);
  for (SoftSurface* member : m_members) delete member;
}

SoftSurface* SoftSurface::CreateTexture(int width, int height, int levels, bool cube) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide || levels <= 0) {
    return nullptr;
  }
  const int full = FullMipCount(width, height);
  if (levels > full) levels = full;
  // Every texture is made as a mip chain, also when it holds one level, so
  // lookups that ask for mip-map capabilities find its faces.
  const DWORD caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  const DWORD cubeCaps2 = cube ? DDSCAPS2_CUBEMAP : 0;
  SoftSurface* root = nullptr;
  try {
  for (int face = 0; face < (cube ? kCubeFaceCount : 1); ++face) {
    const DWORD faceCaps2 = cubeCaps2 | (cube ? kFaceFlags[face] : 0);
    SoftSurface* previous = nullptr;
    int w = width;
    int h = height;
    for (int level = 0; level < levels; ++level) {
      auto* surface = new SoftSurface(w, h, caps, faceCaps2 | (level > 0 ? DDSCAPS2_MIPMAPSUBLEVEL : 0));
      // The count includes the level itself: a chain of 4 levels stores 4, 3, 2, 1.
      surface->m_levelsBelow = levels - level;
      if (root == nullptr) {
        root = surface;
      } else {
        surface->m_root = root;
        root->m_members.push_back(surface);
      }
      if (previous != nullptr) previous->m_nextLevel = surface;
      // For face 0 this stores the root in its own table, so Face(0) works like the other faces.
      if (level == 0 && cube) root->m_faces[face] = surface;
      previous = surface;
      // Sides halve rounding down but never drop below 1, so 8 × 2 continues as 4 × 1, 2 × 1, 1 ×
      // 1.
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  } catch (const std::bad_alloc&) {
    // Out of memory: the levels made so far belong to the root.
    delete root;
    return nullptr;
  }
  // The other surfaces start with no references of their own; they gain one when
  // GetAttachedSurface hands them out or a caller adds it.
  root->m_refs = 1;
  root->m_groupRefs = 1;
  return root;
}

SoftSurface* SoftSurface::CreatePlain(int width, int height, DWORD caps) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  auto* surface = new SoftSurface(width, height, caps, 0);
  surface->m_refs = 1;
  surface->m_groupRefs = 1;
  return surface;
}

// Each reference is counted twice, on the surface itself and on the group's root, so holding any
// one level or face keeps the whole texture alive.
ULONG SoftSurface::AddRef() {
  ++m_root->m_groupRefs;
  return ++m_refs;
}

ULONG SoftSurface::Release() {
  // A surviving surface that is released once too often keeps its group.
  if (m_refs == 0) return 0;
  // Kept in a local because deleting the root also destroys this surface. Example: with one
  // reference on the root and one on level 1, releasing the root returns 0 but frees nothing;
  // releasing level 1 then brings the group count to 0 and frees both.
  const ULONG own = --m_refs;
  if (--m_root->m_groupRefs == 0) delete m_root;
  return own;
}

HRESULT SoftSurface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached) {
  if (caps == nullptr || attached == nullptr) return DDERR_INVALIDPARAMS;
  *attached = nullptr;
  SoftSurface* found = nullptr;
  const DWORD faceAsked = caps->dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES;
  if (faceAsked != 0) {
    // Faces hang off the root only; the positive-X face is the root itself.
    if (this == m_root && IsCube()) {
      for (int face = 0; face < kCubeFaceCount; ++face) {
        // The match is exact, so asking for two faces at once finds none.
        if (faceAsked == kFaceFlags[face]) found = m_faces[face];
      }
    }
  } else {
    // Without a face bit the request means the next smaller level, which is null at the end of the
    // chain.
    found = m_nextLevel;
  }
  // Every capability bit asked for must be present; a dwCaps of 0 accepts any surface.
  if (found == nullptr || (found->m_caps & caps->dwCaps) != caps->dwCaps) return DDERR_NOTFOUND;
  // This reference belongs to the caller, who must release it.
  found->AddRef();
  *attached = found;
  return DD_OK;
}

HRESULT SoftSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  if (!AcceptsDescSize(desc)) return DDERR_INVALIDPARAMS;
  // Saved because the clearing below wipes it along with everything else.
  const DWORD size = desc->dwSize;
  std::memset(desc, 0, sizeof(*desc));
  desc->dwSize = size;
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwHeight = static_cast<DWORD>(m_height);
  desc->dwWidth = static_cast<DWORD>(m_width);
  desc->lPitch = 4 * m_width;
  if (m_caps & DDSCAPS_MIPMAP) {
    desc->dwFlags |= DDSD_MIPMAPCOUNT;
    desc->dwMipMapCount = static_cast<DWORD>(m_levelsBelow);
  }
  DDPIXELFORMAT& format = desc->ddpfPixelFormat;
  format.dwSize = sizeof(DDPIXELFORMAT);
  if (m_caps & DDSCAPS_ZBUFFER) {
    format.dwFlags = kDdpfZBuffer;
    format.dwRGBBitCount = 32;  // the depth bit count shares this field
  } else {
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0x00FF0000;
    format.dwGBitMask = 0x0000FF00;
    format.dwBBitMask = 0x000000FF;
  }
  desc->ddsCaps.dwCaps = m_caps;
  desc->ddsCaps.dwCaps2 = m_caps2;
  return DD_OK;
}

HRESULT SoftSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD /*flags*/, void* /*event*/) {
  if (!AcceptsDescSize(desc)) return DDERR_INVALIDPARAMS;
  // A surface has one user at a time: a lock excludes a second lock, even of a separate rectangle,
  // and also an open device context.
  if (m_locked || m_dc != nullptr) return DDERR_SURFACEBUSY;
  BYTE* bits = reinterpret_cast<BYTE*>(m_texels.get());
  if (rect != nullptr) {
    // Right and bottom are exclusive, so they may equal the surface's size; empty or inverted
    // rectangles are refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > m_width || rect->bottom > m_height ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return DDERR_INVALIDPARAMS;
    }
    // Example: on a surface 256 wide, left 10 and top 2 give 2 × 4 × 256 + 10 × 4 = 2088 bytes.
    bits += static_cast<size_t>(rect->top) * 4 * m_width + static_cast<size_t>(rect->left) * 4;
  }
  // Must come before the two assignments below, since it clears the descriptor. Size and pitch
  // describe the whole surface even when a rectangle is locked, so rows are stepped by the full
  // pitch.
  GetSurfaceDesc(desc);
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = bits;
  m_locked = true;
  return DD_OK;
}

HRESULT SoftSurface::Unlock(RECT* /*rect*/) {
  if (!m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  return DD_OK;
}

HRESULT SoftSurface::GetDC(HDC* dc) {
  if (dc == nullptr) return DDERR_INVALIDPARAMS;
  *dc = nullptr;
  if (m_dc != nullptr) return DDERR_DCALREADYCREATED;
  if (m_locked) return DDERR_SURFACEBUSY;
  if (m_caps & DDSCAPS_ZBUFFER) return DDERR_GENERIC;  // depth values are not pixels
  PixelTarget target;
  target.bits = reinterpret_cast<BYTE*>(m_texels.get());
  target.width = m_width;
  target.height = m_height;
  target.pitch = 4 * m_width;
  // Kept until ReleaseDC or destruction; while it is set, Lock and further GetDC calls fail.
  m_dc = CreatePixelTargetDC(target);
  if (m_dc == nullptr) return DDERR_OUTOFMEMORY;
  *dc = m_dc;
  return DD_OK;
}

HRESULT SoftSurface::ReleaseDC(HDC dc) {
  // Only the handle that GetDC gave out is accepted, so a second release fails too.
  if (dc == nullptr || dc != m_dc) return DDERR_NODC;
  DeletePixelTargetDC(m_dc);
  m_dc = nullptr;
  return DD_OK;
}

}  // namespace d3dsoft
