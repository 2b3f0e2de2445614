// Test doubles for DirectDraw surfaces: a cube texture of seven mip chains
// over 32-bit BGRX memory, with reference counters and injectable failures.
//
// Conventions: chain 0 starts at the root (the positive-X face), chain 1 at
// the root's positive-X attachment, chains 2-6 at -X, +Y, -Y, +Z, -Z; level l
// is max(1, size >> l) texels; row 0 is the top row; new memory holds 0xCD in
// every byte. Used by tests/image/cube_layers_test.cpp and dds_writer_test.cpp.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/api/ddraw.h"

class FakeCube;

class FakeSurface final : public IDirectDrawSurface7 {
 public:
  FakeSurface(FakeCube* cube, int chain, int level, int width, int height, int pitch);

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
  int Pitch() const { return m_pitch; }
  BYTE* Texel(int row, int column) { return m_memory.data() + row * m_pitch + 4 * column; }
  int References() const { return m_refs.load(); }
  int DrawCalls() const { return m_drawCalls.load(); }  // StretchDIBits that changed pixels
  DWORD LastLockFlags() const { return m_lastLockFlags; }
  bool Locked() const { return m_locked; }
  void FillAll(BYTE value);

 private:
  FakeCube* m_cube;
  int m_chain;
  int m_level;
  int m_width;
  int m_height;
  int m_pitch;
  std::vector<BYTE> m_memory;
  std::atomic<int> m_refs{0};
  std::atomic<int> m_drawCalls{0};
  DWORD m_lastLockFlags = 0;
  bool m_locked = false;
  bool m_dcOut = false;
};

// A cube texture that owns its surfaces; they outlive their reference counts
// so that tests can look at them afterwards. The root starts with one
// reference, the texture's own, as the device hands it out.
class FakeCube {
 public:
  static constexpr int kChains = 7;
  // `pitchPadding` bytes follow the 4 * width bytes of every row. A positive
  // `attachedPositiveXSize` gives chain 1 square levels of that size (and as
  // many levels as it holds, at most `levels`), unlike the other chains.
  FakeCube(int faceWidth, int faceHeight, int levels, int pitchPadding = 0, int attachedPositiveXSize = 0);

  IDirectDrawSurface7* Root() { return Surface(0, 0); }
  FakeSurface* Surface(int chain, int level) { return m_chains[chain][level].get(); }
  int Levels() const { return m_levels; }
  int ChainLevels(int chain) const { return static_cast<int>(m_chains[chain].size()); }
  static DWORD ChainFaceFlag(int chain);  // 0 for chain 0

  // References held now, beyond the root's own one.
  int ExtraReferences() const;
  int OverReleases() const { return m_overReleases.load(); }
  int OpenDCs() const { return m_openDCs.load(); }
  int OpenLocks() const { return m_openLocks.load(); }

  // Failures to inject before use (not changed while surfaces are in use).
  void FailFace(DWORD faceFlag) { m_failedFaces.insert(faceFlag); }
  void FailNextLevel(int chain, int level) { m_failedNext.insert({chain, level}); }
  void FailGetDC(int chain, int level) { m_failedDC.insert({chain, level}); }
  void FailLock(int chain, int level) { m_failedLock.insert({chain, level}); }

 private:
  friend class FakeSurface;
  int m_levels;
  std::vector<std::unique_ptr<FakeSurface>> m_chains[kChains];
  std::set<DWORD> m_failedFaces;
  std::set<std::pair<int, int>> m_failedNext;
  std::set<std::pair<int, int>> m_failedDC;
  std::set<std::pair<int, int>> m_failedLock;
  std::atomic<int> m_overReleases{0};
  std::atomic<int> m_openDCs{0};
  std::atomic<int> m_openLocks{0};
};
