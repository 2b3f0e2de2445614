// The lighting files of one environment; conventions in ibl_export.h.
#include "image/ibl_export.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/atomic_file_writer.h"
#include "image/dds_float_writer.h"
#include "image/float_image.h"
#include "image/ibl_bright_split.h"
#include "image/ibl_dfg.h"
#include "image/ibl_irradiance.h"
#include "image/ibl_source.h"
#include "image/ktx2_writer.h"

// Turns an environment cross into six lighting files in one folder. The options are checked first,
// then the cross becomes a source cube and a bright split, from which the specular chain,
// irradiance cube and harmonics are computed; the dfg table needs neither. Writers are opened in
// the order of this array, so one index picks both a file and its name. Each file is written and
// finished, and the commits come last.
const char* const kIblFileNames[6] = {"specular.ktx2",  "specular.dds", "irradiance.ktx2",
                                      "irradiance.dds", "sh.txt",       "dfg.ktx2"};

namespace {

// The first line of sh.txt: the basis, so a reader needs nothing else.
constexpr char kHarmonicsComment[] =
    "# irradiance / pi = sum of c * Y in the engine frame (+Y up, unit x y z), one RGB line per Y in "
    "this order: Y00 = 0.282095, Y1-1 = 0.488603 y, Y10 = 0.488603 z, Y11 = 0.488603 x, "
    "Y2-2 = 1.092548 x y, Y2-1 = 1.092548 y z, Y20 = 0.315392 (3 z^2 - 1), Y21 = 1.092548 x z, "
    "Y22 = 0.546274 (x^2 - y^2)\n";

// A power of two has a single set bit, which size & (size - 1) clears: 64 & 63 is 0, but 48 & 47
// is 32. Zero would pass that test too, so the lower bound has to reject it.
bool ValidSize(int size) {
  return size >= kIblMinSpecularSize && size <= kIblMaxSpecularSize && (size & (size - 1)) == 0;
}

}  // namespace

std::string IblHarmonicsText(const HarmonicCoefficients& sh) {
  std::string text;
  // Nine significant digits bring any binary32 value back exactly. A finite number takes at most
  // 16 characters this way, so three fit easily.
  char line[128];
  for (int k = 0; k < kHarmonicCount; ++k) {
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", sh.rgb[k][0], sh.rgb[k][1], sh.rgb[k][2]);
    text += line;
  }
  return text;
}

// `error` is assigned only on the paths that return false; after a success it still holds what the
// caller had in it.
bool ExportImageBasedLighting(const FloatImage& cross, const std::string& outDir, const IblExportOptions& options,
                              std::string& error, const std::function<void(int)>& progress) {
  const auto report = [&](int percent) {
    // Calling an empty std::function throws, hence the test.
    if (progress) progress(percent);
  };
  if (!ValidSize(options.size)) {
    error = "the size must be a power of two from 16 to 2048";
    return false;
  }
  if (options.samples < 1 || options.samples > kIblMaxSamples) {
    error = "the sample count must be from 1 to 65536";
    return false;
  }
  if (options.format == IblTexelFormat::Rg16Float) {
    error = "the cubes need an RGBA format";
    return false;
  }
  report(0);
  IblSourceCube source;
  if (!source.Build(cross, options.threads)) {
    error = cross.m_rows ? "out of memory" : "no environment map";
    return false;
  }
  report(10);
  IblBrightSplit split;
  if (!split.Build(source, options.threads)) {
    error = "out of memory";
    return false;
  }
  const IblRotation rotation = IblRotationAboutUp(options.rotateDegrees);
  std::vector<IblImage> specular;
  // Maps the filter's progress onto 10 to 80. Multiplying before the integer division matters: 3
  // of 7 gives 10 + 210 / 7 = 40, while 3 / 7 first would give 0.
  if (!IblPrefilterSpecular(split, rotation, options.size, options.samples, options.threads, specular,
                            [&](int done, int total) { report(10 + 70 * done / total); })) {
    error = "out of memory";
    return false;
  }
  std::vector<IblImage> irradiance(1);
  IblIrradianceCube(split, rotation, irradiance[0], options.threads);
  const HarmonicCoefficients sh = IblIrradianceHarmonics(split, rotation);
  report(85);
  std::vector<IblImage> dfg(1);
  IblDfgTable(dfg[0], options.threads);
  report(90);

  // An empty outDir stays empty, so the names are relative to the working directory; adding a
  // slash would point at the root.
  const std::string dir = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
  const auto fail = [&](const char* name, const std::string& reason) {
    error = "cannot write " + dir + name + ": " + reason;
    return false;
  };
  // All six are completed before any is put in place: a failure on the way
  // leaves every file there was as it was.
  std::vector<std::unique_ptr<AtomicFileWriter>> files;
  for (const char* name : kIblFileNames) {
    files.push_back(std::make_unique<AtomicFileWriter>(dir + name));
    if (!files.back()->Open()) return fail(name, std::strerror(files.back()->ErrorNumber()));
  }
  std::string reason;
  // The first file that cannot be written or completed is the one named.
  const auto finish = [&](std::size_t i, bool written) {
    // The write, an argument, has already run here, so `reason` is filled. A failed file explains
    // itself through errno; otherwise the format writer's reason is used.
    if (written && files[i]->Finish()) return true;
    return fail(kIblFileNames[i], files[i]->Failed() ? std::strerror(files[i]->ErrorNumber()) : reason);
  };
  const std::string body = kHarmonicsComment + IblHarmonicsText(sh);
  if (!finish(0, WriteKtx2(*files[0], options.format, specular, reason)) ||
      !finish(1, WriteDdsFloatCube(*files[1], options.format, specular, reason)))
    return false;
  report(95);
  if (!finish(2, WriteKtx2(*files[2], options.format, irradiance, reason)) ||
      !finish(3, WriteDdsFloatCube(*files[3], options.format, irradiance, reason)) ||
      !finish(4, files[4]->Write(body)) ||
      !finish(5, WriteKtx2(*files[5], IblTexelFormat::Rg16Float, dfg, reason)))
    return false;
  // Kept apart from the finishing steps: committing along the way would replace specular.ktx2
  // before a failure in dfg.ktx2 could show.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Commit()) return fail(kIblFileNames[i], std::strerror(files[i]->ErrorNumber()));
  }
  report(100);
  return true;
}
