// DirectDraw 7 surfaces: the subset the program uses (descriptions, locks,
// device contexts, attached cube faces and mip levels, reference counts).
//
// Conventions: texels are 32-bit X8R8G8B8 (bytes blue, green, red, unused in
// memory); row 0 is the top row of a surface; lPitch is bytes per row.
#pragma once

#include "platform/api/windef.h"

constexpr HRESULT DD_OK = 0;
constexpr HRESULT MakeDdResult(int code) { return static_cast<HRESULT>(0x88760000u | static_cast<unsigned>(code)); }
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_NOTFOUND = MakeDdResult(255);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDdResult(430);
constexpr HRESULT DDERR_NOTLOCKED = MakeDdResult(584);
constexpr HRESULT DDERR_DCALREADYCREATED = MakeDdResult(620);
constexpr HRESULT DDERR_NODC = MakeDdResult(586);

constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;

constexpr DWORD DDSCAPS2_CUBEMAP = 0x00000200;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEX = 0x00000400;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEX = 0x00000800;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEY = 0x00001000;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEY = 0x00002000;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEZ = 0x00004000;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEZ = 0x00008000;
constexpr DWORD DDSCAPS2_CUBEMAP_ALLFACES = 0x0000FC00;
constexpr DWORD DDSCAPS2_MIPMAPSUBLEVEL = 0x00010000;

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;

constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_RGB = 0x00000040;

constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// Callers set dwSize to kDdSurfaceDesc2Size (124), the size of this record in
// the 32-bit interface; the in-memory record is larger here because the
// surface pointer is 64 bits wide. File formats write its fields one by one.
constexpr DWORD kDdSurfaceDesc2Size = 124;

struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwDepth;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  void* lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IDirectDrawSurface7 : public IUnknown {
 public:
  // The surface attached to this one with the given capabilities: a cube face
  // of the root (dwCaps2 names the face), or the next mip level (dwCaps2 0).
  // The returned surface carries a reference for the caller.
  virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) = 0;
  virtual HRESULT Unlock(RECT* rect) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
};

class IDirectDraw7 : public IUnknown {};

using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;
using LPDIRECTDRAW7 = IDirectDraw7*;
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;
using LPDDSCAPS2 = DDSCAPS2*;
