// Cube-cross fixtures for the cube-map handler tests: a small generated
// Radiance cross written to disk, and a walk over every face and mip level
// of a layer cube texture as the handlers left it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "platform/api/ddraw.h"

// Writes a (3 face) x (4 face) cross whose pixel (row, column) is
// colour(row, column); 1 when written.
inline int WriteCross(const std::string& path, int face,
                      const std::function<std::array<float, 3>(int row, int column)>& colour) {
  FloatImage cross;
  cross.Allocate(3 * face, 4 * face);
  for (int row = 0; row < cross.m_height; ++row)
    for (int column = 0; column < cross.m_width; ++column) {
      const std::array<float, 3> c = colour(row, column);
      float* p = cross.Pixel(row, column);
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
    }
  return WriteHdr(cross, path.c_str(), false);
}

constexpr DWORD kCubeFaceFlags[6] = {0, DDSCAPS2_CUBEMAP_NEGATIVEX, DDSCAPS2_CUBEMAP_POSITIVEY,
                                     DDSCAPS2_CUBEMAP_NEGATIVEY, DDSCAPS2_CUBEMAP_POSITIVEZ,
                                     DDSCAPS2_CUBEMAP_NEGATIVEZ};

// Calls texel(face, level, bytes) for every texel of every level of the six
// faces (+X, -X, +Y, -Y, +Z, -Z); `bytes` are the texel's 4 bytes (blue,
// green, red, unused). Returns the number of texels visited.
inline long ForEachTexel(IDirectDrawSurface7* root,
                         const std::function<void(int face, int level, const BYTE* bytes)>& texel) {
  long count = 0;
  for (int face = 0; face < 6; ++face) {
    IDirectDrawSurface7* level = nullptr;
    if (face == 0) {
      level = root;
      root->AddRef();
    } else {
      DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, kCubeFaceFlags[face], 0, 0};
      if (root->GetAttachedSurface(&caps, &level) < 0) return -1;
    }
    for (int index = 0; level; ++index) {
      DDSURFACEDESC2 desc{};
      desc.dwSize = sizeof desc;
      if (level->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == 0) {
        for (DWORD y = 0; y < desc.dwHeight; ++y)
          for (DWORD x = 0; x < desc.dwWidth; ++x) {
            texel(face, index, static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch + 4 * x);
            ++count;
          }
        level->Unlock(nullptr);
      }
      DDSCAPS2 next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
      IDirectDrawSurface7* below = nullptr;
      if (level->GetAttachedSurface(&next, &below) < 0) below = nullptr;
      level->Release();
      level = below;
    }
  }
  return count;
}
