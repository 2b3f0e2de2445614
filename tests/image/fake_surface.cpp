// Fake cube-texture surfaces; see fake_surface.h.
#include "tests/image/fake_surface.h"

#include <algorithm>

#include "platform/gdi/device_context.h"

namespace {

// Indexed by chain number. Chain 0 starts at the root surface and has no flag of its own, so face
// lookups begin at index 1.
constexpr DWORD kChainFlags[FakeCube::kChains] = {
    0,
    DDSCAPS2_CUBEMAP_POSITIVEX,
    DDSCAPS2_CUBEMAP_NEGATIVEX,
    DDSCAPS2_CUBEMAP_POSITIVEY,
    DDSCAPS2_CUBEMAP_NEGATIVEY,
    DDSCAPS2_CUBEMAP_POSITIVEZ,
    DDSCAPS2_CUBEMAP_NEGATIVEZ,
};

}  // namespace

// Storage covers the full pitch of each row, padding included. It starts as 0xCD rather than zero,
// so bytes that were not written can be told from black.
FakeSurface::FakeSurface(FakeCube* cube, int chain, int level, int width, int height, int pitch)
    : m_cube(cube),
      m_chain(chain),
      m_level(level),
      m_width(width),
      m_height(height),
      m_pitch(pitch),
      m_memory(static_cast<size_t>(pitch) * height, 0xCD) {}

ULONG FakeSurface::AddRef() { return static_cast<ULONG>(++m_refs); }

// Reaching zero does not destroy the surface, because the cube owns it. A release too many is
// counted on the cube and the count put back, so it stays at 0 instead of drifting to -1 and
// hiding a later AddRef.
ULONG FakeSurface::Release() {
  const int left = --m_refs;
  if (left < 0) {
    ++m_cube->m_overReleases;
    ++m_refs;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT FakeSurface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached) {
  *attached = nullptr;
  // The capability bits must match exactly; extra bits are refused as well as missing ones.
  if (!caps || caps->dwCaps != (DDSCAPS_TEXTURE | DDSCAPS_MIPMAP)) return DDERR_INVALIDPARAMS;
  FakeSurface* found = nullptr;
  if (caps->dwCaps2 == 0) {
    // The failure set is keyed by the surface being asked, not by the level it would return: an
    // entry {2, 0} makes level 1 of chain 2 unreachable.
    if (m_cube->m_failedNext.count({m_chain, m_level}) || m_level + 1 >= m_cube->ChainLevels(m_chain)) {
      return DDERR_NOTFOUND;
    }
    found = m_cube->Surface(m_chain, m_level + 1);
  } else {
    // Faces hang off the root only.
    if (m_chain != 0 || m_level != 0 || m_cube->m_failedFaces.count(caps->dwCaps2)) return DDERR_NOTFOUND;
    for (int c = 1; c < FakeCube::kChains; ++c) {
      if (kChainFlags[c] == caps->dwCaps2) found = m_cube->Surface(c, 0);
    }
    if (!found) return DDERR_NOTFOUND;
  }
  // The caller receives a counted reference and has to release it, otherwise it shows up in
  // ExtraReferences().
  found->AddRef();
  *attached = found;
  return DD_OK;
}

HRESULT FakeSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  // The caller must set dwSize before the call, as DirectDraw requires; the structure is then
  // cleared and filled anew.
  if (!desc || desc->dwSize != kDdSurfaceDesc2Size) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC2{};
  desc->dwSize = kDdSurfaceDesc2Size;
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(m_width);
  desc->dwHeight = static_cast<DWORD>(m_height);
  desc->lPitch = m_pitch;
  desc->ddpfPixelFormat = {32, DDPF_RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  desc->ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  // The root's table entry is 0, so it reports itself as the positive X face, the same flag that
  // chain 1 carries.
  desc->ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | (m_chain == 0 ? DDSCAPS2_CUBEMAP_POSITIVEX : kChainFlags[m_chain]);
  return DD_OK;
}

HRESULT FakeSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void*) {
  if (rect || !desc) return DDERR_INVALIDPARAMS;
  // Both refusals come before any state changes, so a failed lock leaves m_openLocks balanced and
  // needs no Unlock.
  if (m_cube->m_failedLock.count({m_chain, m_level})) return DDERR_SURFACEBUSY;
  if (m_locked) return DDERR_SURFACEBUSY;
  // Set here because GetSurfaceDesc refuses a wrong size, so a caller of Lock need not fill it in.
  // The pointer and its flag must follow that call, which resets the whole structure.
  desc->dwSize = kDdSurfaceDesc2Size;
  GetSurfaceDesc(desc);
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = m_memory.data();
  m_lastLockFlags = flags;
  m_locked = true;
  ++m_cube->m_openLocks;
  return DD_OK;
}

HRESULT FakeSurface::Unlock(RECT* rect) {
  if (rect || !m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  --m_cube->m_openLocks;
  return DD_OK;
}

HRESULT FakeSurface::GetDC(HDC* dc) {
  *dc = nullptr;
  // One device context at a time may be out. It draws straight into m_memory, and its callback
  // counts the drawing calls, so the surface must outlive it.
  if (m_cube->m_failedDC.count({m_chain, m_level})) return DDERR_NODC;
  if (m_dcOut) return DDERR_DCALREADYCREATED;
  *dc = CreatePixelTargetDC(PixelTarget{m_memory.data(), m_width, m_height, m_pitch},
                            [this](const RECT&) { ++m_drawCalls; });
  m_dcOut = true;
  ++m_cube->m_openDCs;
  return DD_OK;
}

HRESULT FakeSurface::ReleaseDC(HDC dc) {
  if (!m_dcOut || !dc) return DDERR_NODC;
  DeletePixelTargetDC(dc);
  m_dcOut = false;
  --m_cube->m_openDCs;
  return DD_OK;
}

void FakeSurface::FillAll(BYTE value) { std::fill(m_memory.begin(), m_memory.end(), value); }

FakeCube::FakeCube(int faceWidth, int faceHeight, int levels, int pitchPadding, int attachedPositiveXSize)
    : m_levels(levels) {
  for (int c = 0; c < kChains; ++c) {
    const bool own = c == 1 && attachedPositiveXSize > 0;
    const int width = own ? attachedPositiveXSize : faceWidth;
    const int height = own ? attachedPositiveXSize : faceHeight;
    for (int l = 0; l < levels; ++l) {
      // A chain with its own size ends once it has reached 1 pixel: size 4 gives levels of 4, 2
      // and 1, and at l = 3 the previous level, 4 >> 2, is already 1. The other chains keep the
      // requested number of levels, with sizes held at 1 or more.
      if (own && l > 0 && (width >> (l - 1)) <= 1) break;
      const int w = std::max(1, width >> l);
      const int h = std::max(1, height >> l);
      m_chains[c].push_back(std::make_unique<FakeSurface>(this, c, l, w, h, 4 * w + pitchPadding));
    }
  }
  // This stands for the reference held by whoever created the texture.
  Root()->AddRef();
}

DWORD FakeCube::ChainFaceFlag(int chain) { return kChainFlags[chain]; }

int FakeCube::ExtraReferences() const {
  // Starting at -1 cancels that reference, so the total is 0 when borrowed surfaces have been
  // given back and positive when some are still held.
  int total = -1;  // the root's own reference
  for (const auto& chain : m_chains) {
    for (const auto& surface : chain) total += surface->References();
  }
  return total;
}
