// Fuzzes D3DXCreateTextureFromFile on the software device, called as the
// viewer calls it (every in/out parameter null). The function reads a path,
// so each input goes into a per-process temporary file. Odd-sized inputs use
// the point filter, even-sized ones the default box filter, so both
// downsampling paths run. One off-screen context and its device live for the
// whole process; every texture is released, every mip level locked and read.
// Besides the sanitizers: the call succeeds exactly when ByteImage::LoadBmp
// does, level 0 holds the BMP's pixels top row first, the chain halves down
// to 1 x 1 and no texel has bits in its unused top byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/byte_image.h"
#include "platform/d3d/d3dx.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/skyvue-fuzz-texture-" + std::to_string(getpid()) + ".bmp";
  }();
  return path;
}

struct Device {
  Device() {
    if (D3DXInitialize() != S_OK) std::abort();
    if (D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT, 0, 0,
                            64, 64, D3DX_DEFAULT, &m_context) != S_OK || m_context == nullptr) {
      std::abort();
    }
    m_device = m_context->GetD3DDevice();
    if (m_device == nullptr) std::abort();
  }
  ~Device() {
    m_device->Release();
    m_context->Release();
    D3DXUninitialize();
    std::remove(InputPath().c_str());
  }
  ID3DXContext* m_context = nullptr;
  IDirect3DDevice7* m_device = nullptr;
};

Device& TheDevice() {
  static Device device;
  return device;
}

// Locks `level`, checks its size and texels, unlocks it. `image` is the
// loaded BMP for level 0, null for the levels below.
void CheckLevel(IDirectDrawSurface7* level, DWORD width, DWORD height, const ByteImage* image) {
  DDSURFACEDESC2 desc = {};
  desc.dwSize = kDdSurfaceDesc2Size;
  if (level->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) std::abort();
  if (desc.dwWidth != width || desc.dwHeight != height || desc.lpSurface == nullptr) std::abort();
  if (desc.lPitch < static_cast<LONG>(4 * width)) std::abort();
  const auto* bits = static_cast<const unsigned char*>(desc.lpSurface);
  for (DWORD y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::size_t>(y) * desc.lPitch);
    const BYTE* source = image ? image->m_rows[image->m_height - 1 - static_cast<int>(y)] : nullptr;
    for (DWORD x = 0; x < width; ++x) {
      if (row[x] >> 24) std::abort();
      if (source) {
        const BYTE* p = source + 3 * x;  // B, G, R
        const std::uint32_t expected = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        if (row[x] != expected) std::abort();
      }
    }
  }
  if (level->Unlock(nullptr) != DD_OK) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  const D3DX_FILTERTYPE filter = size % 2 ? D3DX_FT_POINT : D3DX_FT_DEFAULT;
  IDirectDrawSurface7* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFile(TheDevice().m_device, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               &texture, nullptr, InputPath().c_str(), filter);
  ByteImage image;
  const bool loaded = image.LoadBmp(InputPath().c_str()) == 1;
  if (hr != S_OK) {
    if (texture != nullptr) std::abort();
    // The only other refusal: a picture wider or taller than a surface can be.
    if (loaded && image.m_width <= 16384 && image.m_height <= 16384) std::abort();
    return 0;
  }
  if (!loaded || texture == nullptr) std::abort();

  DWORD width = static_cast<DWORD>(image.m_width);
  DWORD height = static_cast<DWORD>(image.m_height);
  CheckLevel(texture, width, height, &image);
  IDirectDrawSurface7* level = texture;
  level->AddRef();  // the walk below releases each level it leaves
  for (;;) {
    DDSCAPS2 caps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7* next = nullptr;
    const HRESULT found = level->GetAttachedSurface(&caps, &next);
    level->Release();
    if (found != DD_OK) {
      if (next != nullptr || width != 1 || height != 1) std::abort();  // the chain ends at 1 x 1
      break;
    }
    if (width == 1 && height == 1) std::abort();
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    CheckLevel(next, width, height, nullptr);
    level = next;
  }
  texture->Release();
  return 0;
}
