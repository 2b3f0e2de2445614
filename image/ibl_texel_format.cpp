// Texel encoding of the lighting files; conventions in ibl_texel_format.h.
#include "image/ibl_texel_format.h"

#include <cstring>

#include "image/half_float.h"
#include "image/ibl_specular.h"

// Turns one cube face at a time into tightly packed bytes of a chosen texel format, and gives the
// codes by which Vulkan and DXGI know that format. Byte size, channel count and the encoder's
// component width must change together, since the encoder sizes its buffer from the first and
// fills it by the other two.
int IblTexelBytes(IblTexelFormat format) {
  switch (format) {
    case IblTexelFormat::Rgba16Float: return 8;
    case IblTexelFormat::Rgba32Float: return 16;
    default: return 4;
  }
}

int IblTexelChannels(IblTexelFormat format) { return format == IblTexelFormat::Rg16Float ? 2 : 4; }

std::uint32_t IblVulkanFormat(IblTexelFormat format) {
  switch (format) {
    case IblTexelFormat::Rgba16Float: return 97;   // VK_FORMAT_R16G16B16A16_SFLOAT
    case IblTexelFormat::Rgba32Float: return 109;  // VK_FORMAT_R32G32B32A32_SFLOAT
    default: return 83;                            // VK_FORMAT_R16G16_SFLOAT
  }
}

std::uint32_t IblDxgiFormat(IblTexelFormat format) {
  switch (format) {
    case IblTexelFormat::Rgba16Float: return 10;  // DXGI_FORMAT_R16G16B16A16_FLOAT
    case IblTexelFormat::Rgba32Float: return 2;   // DXGI_FORMAT_R32G32B32A32_FLOAT
    default: return 34;                           // DXGI_FORMAT_R16G16_FLOAT
  }
}

void IblEncodeFace(IblTexelFormat format, const IblImage& image, int face, std::vector<std::uint8_t>& out) {
  const int channels = IblTexelChannels(format);
  const std::size_t texels = static_cast<std::size_t>(image.size) * image.size;
  // A 2 x 2 Rgba16Float face takes 4 x 8 = 32 bytes; earlier contents are overwritten.
  out.resize(texels * IblTexelBytes(format));
  const float* src = image.Texel(face, 0, 0);
  std::uint8_t* dst = out.data();
  // Steps by the image's channel count, not the format's, so Rg16Float skips the blue of an RGB
  // image.
  for (std::size_t t = 0; t < texels; ++t, src += image.channels) {
    for (int c = 0; c < channels; ++c) {
      const float v = c < image.channels ? src[c] : 1.0f;
      if (format == IblTexelFormat::Rgba32Float) {
        std::memcpy(dst, &v, 4);
        dst += 4;
      } else {
        const std::uint16_t h = HalfFromFloat(v);
        // Low byte first whatever the host's order: 1.0 is 0x3C00, stored as 00 3C.
        dst[0] = static_cast<std::uint8_t>(h & 0xFF);
        dst[1] = static_cast<std::uint8_t>(h >> 8);
        dst += 2;
      }
    }
  }
}
