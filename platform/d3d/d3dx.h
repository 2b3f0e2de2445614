// The utility library: start-up, the off-screen context, cube and file
// textures, the teapot shape and the matrix helpers.
//
// Conventions: matrices are row-vector as in d3dtypes.h; functions without
// "LH" are right-handed. Textures are mip-mapped X8R8G8B8 surfaces; a cube
// texture's root surface is its positive-X face.
#pragma once

#include "platform/api/d3d.h"

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFF;
constexpr DWORD D3DX_CONTEXT_FULLSCREEN = 0x1;
constexpr DWORD D3DX_CONTEXT_OFFSCREEN = 0x2;

enum D3DX_SURFACEFORMAT : DWORD {
  D3DX_SF_UNKNOWN = 0,
  D3DX_SF_R8G8B8 = 1,
  D3DX_SF_A8R8G8B8 = 2,
  D3DX_SF_X8R8G8B8 = 3,
};

enum D3DX_FILTERTYPE : DWORD {
  D3DX_FT_POINT = 1,
  D3DX_FT_LINEAR = 2,
  D3DX_FT_DEFAULT = D3DX_DEFAULT,
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

constexpr HRESULT D3DXERR_NOTINITIALIZED = MakeDdResult(2001);
constexpr HRESULT D3DXERR_NODIRECT3DDEVICEAVAILABLE = MakeDdResult(2002);
constexpr HRESULT D3DXERR_INVALIDPARAMS = E_INVALIDARG;

class ID3DXContext : public IUnknown {
 public:
  // Each getter adds a reference for the caller.
  virtual IDirectDraw7* GetDD() = 0;
  virtual IDirect3D7* GetD3D() = 0;
  virtual IDirect3DDevice7* GetD3DDevice() = 0;
  virtual IDirectDrawSurface7* GetPrimary() = 0;
  virtual IDirectDrawSurface7* GetZBuffer() = 0;
  virtual HRESULT SetClearColor(D3DCOLOR color) = 0;
  virtual HRESULT SetClearDepth(float depth) = 0;
  virtual HRESULT Clear(DWORD flags) = 0;
  virtual HRESULT UpdateFrame(DWORD flags) = 0;
};

class ID3DXSimpleShape : public IUnknown {
 public:
  virtual HRESULT Draw() = 0;
};

using LPD3DXCONTEXT = ID3DXContext*;
using LPD3DXSIMPLESHAPE = ID3DXSimpleShape*;

HRESULT D3DXInitialize();
HRESULT D3DXUninitialize();
HRESULT D3DXCreateContextEx(DWORD deviceIndex, DWORD flags, HWND hwnd, HWND hwndFocus, DWORD numColorBits,
                            DWORD numAlphaBits, DWORD numDepthBits, DWORD numStencilBits,
                            DWORD numBackBuffers, DWORD width, DWORD height, DWORD refreshRate,
                            ID3DXContext** context);

// Creates a mip-mapped cube texture. width, height, format and numMipMaps are
// in/out: they come back as what was created.
HRESULT D3DXCreateCubeMapTexture(IDirect3DDevice7* device, DWORD* flags, DWORD cubeFaces,
                                 D3DCOLOR colorEmptyFaces, DWORD* width, DWORD* height,
                                 D3DX_SURFACEFORMAT* format, PALETTEENTRY* palette,
                                 IDirectDrawSurface7** texture, DWORD* numMipMaps);

// Creates a 2-D texture from an image file (24-bit BMP); null in/out
// parameters take the library's defaults.
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice7* device, DWORD* flags, DWORD* width, DWORD* height,
                                  D3DX_SURFACEFORMAT* format, PALETTEENTRY* palette,
                                  IDirectDrawSurface7** texture, DWORD* numMipMaps, const char* srcName,
                                  D3DX_FILTERTYPE filterType);

HRESULT D3DXCreateTeapot(IDirect3DDevice7* device, DWORD numTexCoords, ID3DXSimpleShape** shape);

struct D3DXVECTOR3 {
  float x, y, z;
};
using D3DXMATRIX = D3DMATRIX;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* D3DXMatrixPerspectiveFov(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                             const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
