// Engine-ready image-based lighting from an environment cross: the files
// specular.ktx2, specular.dds, irradiance.ktx2, irradiance.dds, sh.txt and
// dfg.ktx2 in one folder.
//
// Conventions: the engine frame of ibl_cube_geometry.h, the map turned first
// by `rotateDegrees` about the vertical axis; the specular chain as
// ibl_specular.h, the diffuse terms as ibl_irradiance.h, the table as
// ibl_dfg.h. Everything is computed before the first file is written; each
// file replaces its old one only when complete. The same options give the
// same bytes for any thread count. Held by tests/image/ibl_export_test.cpp.
#pragma once

#include <functional>
#include <string>

#include "image/ibl_specular.h"
#include "image/ibl_texel_format.h"
#include "image/irradiance.h"

class FloatImage;

struct IblExportOptions {
  int size = kIblDefaultSpecularSize;  // a power of two, 16 to 2048
  IblTexelFormat format = IblTexelFormat::Rgba16Float;  // of the two cubes
  double rotateDegrees = 0.0;
  int samples = kIblDefaultSamples;
  int threads = 0;  // 0: every hardware thread
};

// The names of the written files, in the order they are written.
extern const char* const kIblFileNames[6];

// "0 1 2" lines of sh.txt after its comment line, as the file holds them.
std::string IblHarmonicsText(const HarmonicCoefficients& sh);

// false with `error` set to one line naming what failed and why. progress
// (may be empty) gets the percentage done, rising to 100.
bool ExportImageBasedLighting(const FloatImage& cross, const std::string& outDir, const IblExportOptions& options,
                              std::string& error, const std::function<void(int)>& progress = {});
