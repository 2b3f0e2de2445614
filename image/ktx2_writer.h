// KTX 2.0 files (Khronos KTX File Format Specification, version 2): an
// uncompressed float texture with every mip level, its data format
// descriptor and no supercompression.
//
// Conventions: levels from the largest; faces +X, -X, +Y, -Y, +Z, -Z within a
// level (faceCount 6) or a single 2-D image (faceCount 1); rows top to
// bottom. The file stores the level data from the smallest level up, each
// level aligned to lcm(texel size, 4). The descriptor is the basic block for
// linear BT.709 RGBSDA float samples. Written through AtomicFileWriter. Held by
// tests/image/ktx2_writer_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "image/ibl_texel_format.h"

class AtomicFileWriter;
struct IblImage;

// false with `error` set (the reason) when the file cannot be written.
bool WriteKtx2(const std::string& path, IblTexelFormat format, const std::vector<IblImage>& levels,
               std::string& error);
// The same into a file already open, which is not committed (a set of files
// is completed first, then put in place together).
bool WriteKtx2(AtomicFileWriter& file, IblTexelFormat format, const std::vector<IblImage>& levels,
               std::string& error);
