// DDS cube-map export (DirectDraw Surface, uncompressed 24-bit RGB): one file
// per layer texture, all six faces with their mip levels.
//
// Conventions: little-endian; a 128-byte header ("DDS " and the 124-byte
// description); faces +X, -X, +Y, -Y, +Z, -Z, each from its top level down,
// rows top to bottom, 3 bytes (blue, green, red) per texel, no padding. Held
// by tests/image/dds_writer_test.cpp.
#pragma once

#include <cstdio>

#include "platform/api/ddraw.h"

constexpr int kDdsHeaderBytes = 128;
// The level count the layer textures are created with; the header announces
// it whatever the texture holds.
constexpr DWORD kDdsAnnouncedMipCount = 9;

enum class DdsExportResult {
  Ok,
  NoTexture,     // the root is null: no environment map loaded; nothing written
  CannotCreate,  // the file (or its temporary) cannot be created; nothing written
  FaceMissing,   // a cube face could not be obtained
  LockFailed,    // a level could not be locked
  WriteFailed,   // a write, the flush, the close or the final rename failed
};

// The message box text for a result; null for Ok.
//   NoTexture     "No environment cube map is loaded"
//   CannotCreate  "Cannot create the DDS file"
//   FaceMissing   "Error getting cube map sub-texture"
//   LockFailed    "Error locking cube map surface"
//   WriteFailed   "Error writing the DDS file"
const char* DdsExportMessage(DdsExportResult result);

// Writes "DDS " and the 124-byte description built from a zeroed one: the
// height and width of `rootDesc`, the pitch of the rows the file holds
// (3 x width), 9 levels, 24-bit RGB, cube-map capabilities. True when every
// byte was written.
bool WriteDdsHeader(FILE* file, const DDSURFACEDESC2& rootDesc);

// Writes the cube texture whose root surface is `root` to `path`. The file is
// written under a temporary name in the same directory and renamed over
// `path` once it is written, flushed and closed. A face that cannot be
// obtained or a level that cannot be locked ends the file there (FaceMissing,
// LockFailed): what was written is kept. When a write, the flush, the close
// or the rename fails (WriteFailed), the temporary is removed and a file
// already at `path` is left as it was.
// A replaced file keeps its permissions; a new one gets what the umask
// leaves of rw-rw-rw-. Every surface reference taken is released on every
// path. Distinct files may be written from several threads at once.
DdsExportResult WriteDdsCubemap(const char* path, IDirectDrawSurface7* root);
