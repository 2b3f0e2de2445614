// Texel formats of the exported lighting files and their byte encoding.
//
// Conventions: little-endian; RGBA formats take the images' RGB with alpha 1,
// the two-channel format their first two channels; halves are rounded as
// half_float.h does. Held by tests/image/ibl_texel_format_test.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct IblImage;

enum class IblTexelFormat { Rgba16Float, Rgba32Float, Rg16Float };

int IblTexelBytes(IblTexelFormat format);
int IblTexelChannels(IblTexelFormat format);
// Format codes of the two containers.
std::uint32_t IblVulkanFormat(IblTexelFormat format);  // VK_FORMAT_...
std::uint32_t IblDxgiFormat(IblTexelFormat format);    // DXGI_FORMAT_..., 0 when DDS has none here

// The bytes of one face of one level, rows top to bottom.
void IblEncodeFace(IblTexelFormat format, const IblImage& image, int face, std::vector<std::uint8_t>& out);
