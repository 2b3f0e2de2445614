// DDS cube-map files: header fields one by one, then the texels of every face
// and level packed from the locked surfaces into 1 MB writes; see dds_writer.h.
#include "image/dds_writer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFaceFlags[6] = {
    0,  // positive X: the root itself
    DDSCAPS2_CUBEMAP_NEGATIVEX, DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
    DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ,
};
constexpr DDSCAPS2 kNextLevelCaps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};

// Little-endian field writer over the header bytes.
class HeaderBytes {
 public:
  void Dword(DWORD v) {
    for (int i = 0; i < 4; ++i) m_bytes[m_size++] = static_cast<unsigned char>(v >> (8 * i));
  }
  void Zeros(int count) {
    for (int i = 0; i < count; ++i) Dword(0);
  }
  const unsigned char* Data() const { return m_bytes; }
  int Size() const { return m_size; }

 private:
  unsigned char m_bytes[kDdsHeaderBytes] = {};
  int m_size = 0;
};

// Releases a surface reference when it goes out of scope.
struct SurfaceRef {
  IDirectDrawSurface7* surface = nullptr;
  SurfaceRef() = default;
  explicit SurfaceRef(IDirectDrawSurface7* s) : surface(s) {}
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;
  ~SurfaceRef() { Reset(nullptr); }
  void Reset(IDirectDrawSurface7* s) {
    if (surface) surface->Release();
    surface = s;
  }
};

// Texel bytes on their way to the file, gathered into large writes.
class TexelWriter {
 public:
  explicit TexelWriter(AtomicFileWriter& file) : m_file(file), m_buffer(kChunk) {}
  // 3 bytes of each texel, a row at a time; false when a write fell short.
  bool WriteLevel(const DDSURFACEDESC2& desc, int texelBytes) {
    const size_t rowBytes = 3 * static_cast<size_t>(desc.dwWidth);
    const unsigned char* line = static_cast<const unsigned char*>(desc.lpSurface);
    for (DWORD y = 0; y < desc.dwHeight; ++y, line += desc.lPitch) {
      if (m_used + rowBytes > m_buffer.size()) {
        if (!Flush()) return false;
        if (rowBytes > m_buffer.size()) m_buffer.resize(rowBytes);
      }
      unsigned char* out = m_buffer.data() + m_used;
      if (texelBytes == 4) {
        PackRow4(line, desc.dwWidth, out);
      } else {
        std::memcpy(out, line, rowBytes);
      }
      m_used += rowBytes;
    }
    return true;
  }
  bool Flush() {
    const bool complete = m_file.Write(m_buffer.data(), m_used);
    m_used = 0;
    return complete;
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;

  // Blue, green and red of each 4-byte texel; four texels (16 bytes) become
  // three little-endian words (12 bytes).
  static void PackRow4(const unsigned char* in, size_t width, unsigned char* out) {
    size_t x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 12) {
      uint32_t t[4];
      std::memcpy(t, in, 16);
      const uint32_t words[3] = {(t[0] & 0xFFFFFFu) | (t[1] << 24), ((t[1] >> 8) & 0xFFFFu) | (t[2] << 16),
                                 ((t[2] >> 16) & 0xFFu) | (t[3] << 8)};
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, words, 12);
      } else {
        for (int w = 0; w < 3; ++w)
          for (int b = 0; b < 4; ++b) out[4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
      }
    }
    for (; x < width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }

  AtomicFileWriter& m_file;
  std::vector<unsigned char> m_buffer;
  size_t m_used = 0;
};

// Walks the levels of one face from `face` down; the face keeps the
// caller's reference.
DdsExportResult WriteFace(TexelWriter& writer, IDirectDrawSurface7* face) {
  face->AddRef();
  SurfaceRef level(face);
  while (level.surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDesc2Size;
    if (FAILED(level.surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
      return DdsExportResult::LockFailed;
    }
    // Texels are 4 bytes unless the surface says it holds 24-bit ones.
    const int texelBytes = (desc.ddpfPixelFormat.dwSize == sizeof(DDPIXELFORMAT) &&
                            desc.ddpfPixelFormat.dwRGBBitCount == 24) ? 3 : 4;
    const bool usable = desc.lpSurface && desc.lPitch > 0 &&
                        static_cast<uint64_t>(desc.lPitch) >= static_cast<uint64_t>(texelBytes) * desc.dwWidth;
    const bool written = usable && writer.WriteLevel(desc, texelBytes);
    level.surface->Unlock(nullptr);
    if (!usable) return DdsExportResult::LockFailed;
    if (!written) return DdsExportResult::WriteFailed;
    IDirectDrawSurface7* next = nullptr;
    DDSCAPS2 caps = kNextLevelCaps;
    const HRESULT hr = level.surface->GetAttachedSurface(&caps, &next);
    level.Reset(SUCCEEDED(hr) ? next : nullptr);
  }
  return DdsExportResult::Ok;
}

DdsExportResult WriteFaces(AtomicFileWriter& file, IDirectDrawSurface7* root) {
  DDSURFACEDESC2 rootDesc{};
  rootDesc.dwSize = kDdSurfaceDesc2Size;
  root->GetSurfaceDesc(&rootDesc);
  if (!WriteDdsHeader(file, rootDesc)) return DdsExportResult::WriteFailed;
  TexelWriter writer(file);
  DdsExportResult result = DdsExportResult::Ok;
  for (DWORD flag : kFaceFlags) {
    SurfaceRef face;
    if (flag == 0) {
      root->AddRef();
      face.Reset(root);
    } else {
      DDSCAPS2 caps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, flag, 0, 0};
      IDirectDrawSurface7* attached = nullptr;
      if (FAILED(root->GetAttachedSurface(&caps, &attached))) {
        result = DdsExportResult::FaceMissing;
        break;
      }
      face.Reset(attached);
    }
    result = WriteFace(writer, face.surface);
    if (result != DdsExportResult::Ok) break;
  }
  if (result != DdsExportResult::Ok) return result;
  return writer.Flush() ? result : DdsExportResult::WriteFailed;
}

}  // namespace

const char* DdsExportMessage(DdsExportResult result) {
  switch (result) {
    case DdsExportResult::Ok:
      return nullptr;
    case DdsExportResult::NoTexture:
      return "No environment cube map is loaded";
    case DdsExportResult::CannotCreate:
      return "Cannot create the DDS file";
    case DdsExportResult::FaceMissing:
      return "Error getting cube map sub-texture";
    case DdsExportResult::LockFailed:
      return "Error locking cube map surface";
    case DdsExportResult::WriteFailed:
      return "Error writing the DDS file";
  }
  return nullptr;
}

bool WriteDdsHeader(AtomicFileWriter& file, const DDSURFACEDESC2& rootDesc) {
  HeaderBytes h;
  h.Dword(0x20534444);  // "DDS "
  h.Dword(kDdSurfaceDesc2Size);
  h.Dword(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT);
  h.Dword(rootDesc.dwHeight);
  h.Dword(rootDesc.dwWidth);
  // The rows of the file are 3 bytes per texel, whatever the surface's pitch.
  h.Dword(static_cast<DWORD>(3u * rootDesc.dwWidth));
  h.Dword(0);  // dwDepth
  h.Dword(kDdsAnnouncedMipCount);
  h.Dword(0);   // dwAlphaBitDepth
  h.Dword(0);   // dwReserved
  h.Dword(0);   // lpSurface (32 bits in the file)
  h.Zeros(8);   // four colour keys
  h.Dword(sizeof(DDPIXELFORMAT));
  h.Dword(DDPF_RGB);
  h.Dword(0);   // dwFourCC
  h.Dword(24);  // dwRGBBitCount
  h.Dword(0x00FF0000);
  h.Dword(0x0000FF00);
  h.Dword(0x000000FF);
  h.Dword(0);   // dwRGBAlphaBitMask
  h.Dword(DDSCAPS_TEXTURE | DDSCAPS_COMPLEX);
  h.Dword(DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES);
  h.Dword(0);   // dwCaps3
  h.Dword(0);   // dwCaps4
  h.Dword(0);   // dwTextureStage
  return file.Write(h.Data(), static_cast<size_t>(h.Size()));
}

DdsExportResult WriteDdsCubemap(const char* path, IDirectDrawSurface7* root, std::string* reason) {
  if (!root) return DdsExportResult::NoTexture;
  AtomicFileWriter file(path ? path : "");
  if (!file.Open()) {
    if (reason) *reason = file.Error();
    return DdsExportResult::CannotCreate;
  }
  DdsExportResult result = DdsExportResult::WriteFailed;
  try {
    result = WriteFaces(file, root);
  } catch (const std::bad_alloc&) {  // the texel buffer
    if (reason) *reason = "not enough memory for writing " + file.Path();
    return DdsExportResult::WriteFailed;
  }
  if (result == DdsExportResult::Ok && !file.Commit()) result = DdsExportResult::WriteFailed;
  if (result == DdsExportResult::Ok) return result;
  // A cut export is never left behind: the previous file stays.
  if (reason) *reason = file.Failed() && result == DdsExportResult::WriteFailed
                            ? file.Error()
                            : file.Path() + " was not written; a file already there is unchanged";
  file.Discard();
  return result;
}
