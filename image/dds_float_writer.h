// DDS cube maps of float texels with the DX10 header extension (Microsoft's
// DDS_HEADER and DDS_HEADER_DXT10).
//
// Conventions: little-endian; "DDS ", the 124-byte header (pitch, mip count,
// complex mip-mapped cube capabilities, pixel format "DX10"), then the 20-byte
// DX10 header (DXGI format, 2-D resource, the cube flag, one cube); faces
// +X, -X, +Y, -Y, +Z, -Z, each with its whole chain from the top level, rows
// top to bottom, no padding. Written through AtomicFileWriter. Held by
// tests/image/dds_float_writer_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "image/ibl_texel_format.h"

class AtomicFileWriter;
struct IblImage;

constexpr int kDdsFloatHeaderBytes = 4 + 124 + 20;

// levels: a cube chain from the largest level; an RGBA format. false with
// `error` set when the file cannot be written.
bool WriteDdsFloatCube(const std::string& path, IblTexelFormat format, const std::vector<IblImage>& levels,
                       std::string& error);
// The same into a file already open, which is not committed (a set of files
// is completed first, then put in place together).
bool WriteDdsFloatCube(AtomicFileWriter& file, IblTexelFormat format, const std::vector<IblImage>& levels,
                       std::string& error);
