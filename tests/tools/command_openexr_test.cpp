// OpenEXR and the environment layouts through skyvue-cli, checked against
// independent tools run at test time: OpenImageIO's oiiotool writes the EXR
// files in every compression and decodes them for comparison, and OpenEXR's
// exrenvmap makes cube maps from panoramas. No third-party file is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/byte_image.h"
#include "image/cube_cross_layout.h"
#include "image/environment_layout.h"
#include "image/float_image.h"
#include "image/openexr_reader.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "tests/tools/cli_run.h"
#include "tests/tools/viewer_files.h"

namespace {

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a shell command quietly; true when it exits with 0.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

#define REQUIRE_TOOL(name)                                                  \
  do {                                                                      \
    if (!HaveTool(name)) GTEST_SKIP() << name << " is not installed";       \
  } while (0)

// A decoded picture, top row first, always three channels (a Y-only picture
// is spread to three).
struct Pfm {
  int width = 0, height = 0;
  std::vector<float> rgb;
};

bool ReadPfm(const std::string& path, Pfm& pfm) {
  const std::string data = ReadWholeFile(path);
  if (data.size() < 3 || data[0] != 'P' || data[1] != 'F') return false;
  // Three whitespace-separated fields after the magic, then one whitespace.
  std::size_t at = 2;
  std::string fields[3];
  for (std::string& field : fields) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) field += data[at++];
  }
  ++at;
  pfm.width = std::atoi(fields[0].c_str());
  pfm.height = std::atoi(fields[1].c_str());
  if (std::atof(fields[2].c_str()) >= 0) return false;  // little-endian only
  const std::size_t floats = 3 * static_cast<std::size_t>(pfm.width) * pfm.height;
  if (data.size() - at != 4 * floats) return false;
  pfm.rgb.assign(floats, 0.0f);
  const std::size_t row = 3 * static_cast<std::size_t>(pfm.width);
  for (int y = 0; y < pfm.height; ++y)  // stored bottom row first
    std::memcpy(&pfm.rgb[row * y], data.data() + at + 4 * row * (pfm.height - 1 - y), 4 * row);
  return true;
}

// The pixels of an uncompressed scanline OpenEXR file of float channels, as
// oiiotool writes it with "-d float --compression none --scanline", parsed
// here byte by byte without the OpenEXR library: the header's attributes, the
// offset table, then one chunk a scanline (y, size, each channel's row in the
// header's order).
bool ReadUncompressedExr(const std::string& path, Pfm& out) {
  const std::string data = ReadWholeFile(path);
  std::size_t at = 8;
  auto i32 = [&](std::size_t p) {
    std::int32_t v;
    std::memcpy(&v, data.data() + p, 4);
    return v;
  };
  std::vector<std::string> channels;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  while (at < data.size() && data[at] != '\0') {
    const std::string name = data.c_str() + at;
    at += name.size() + 1;
    const std::string type = data.c_str() + at;
    at += type.size() + 1;
    const std::int32_t size = i32(at);
    at += 4;
    if (name == "compression" && data[at] != 0) return false;
    if (name == "dataWindow") {
      x0 = i32(at), y0 = i32(at + 4), x1 = i32(at + 8), y1 = i32(at + 12);
    }
    if (name == "channels") {
      for (std::size_t p = at; data[p] != '\0';) {
        const std::string channel = data.c_str() + p;
        p += channel.size() + 1;
        if (i32(p) != 2) return false;  // float
        channels.push_back(channel);
        p += 16;
      }
    }
    if (name == "tiles") return false;
    at += static_cast<std::size_t>(size);
  }
  ++at;
  const int width = x1 - x0 + 1, height = y1 - y0 + 1;
  if (width <= 0 || height <= 0 || channels.empty()) return false;
  at += 8 * static_cast<std::size_t>(height);  // the offset table
  out.width = width;
  out.height = height;
  out.rgb.assign(3 * static_cast<std::size_t>(width) * height, 0.0f);
  const bool grey = channels.size() == 1 && channels[0] == "Y";
  for (int chunk = 0; chunk < height; ++chunk) {
    const int y = i32(at) - y0;
    at += 8;
    if (y < 0 || y >= height) return false;
    for (const std::string& channel : channels) {
      const int c = channel == "R" ? 0 : channel == "G" ? 1 : channel == "B" ? 2 : -1;
      for (int x = 0; x < width; ++x, at += 4) {
        float* pixel = &out.rgb[3 * (static_cast<std::size_t>(y) * width + x)];
        if (grey) {
          for (int k = 0; k < 3; ++k) std::memcpy(pixel + k, data.data() + at, 4);
        } else if (c >= 0) {
          std::memcpy(pixel + c, data.data() + at, 4);
        }
      }
    }
  }
  return at == data.size();
}

// skyvue-cli's decode of a picture.
bool OurDecode(const std::string& picture, const std::string& scratch, Pfm& out) {
  return RunCli("decode " + picture + " " + scratch).status == 0 && ReadPfm(scratch, out);
}

// oiiotool's decode of an EXR file.
bool TheirDecode(const std::string& exr, const std::string& scratch, Pfm& out) {
  return Shell("oiiotool " + exr + " -d float --compression none --scanline -o " + scratch) &&
         ReadUncompressedExr(scratch, out);
}

// Compares bit patterns, so that equal means the same decode.
::testing::AssertionResult SameBits(const Pfm& a, const Pfm& b) {
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << a.width << " x " << a.height << " against " << b.width << " x " << b.height;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    if (std::memcmp(&a.rgb[i], &b.rgb[i], 4) != 0)
      return ::testing::AssertionFailure() << "float " << i << " (pixel " << i / 3 << "): " << a.rgb[i] << " against "
                                           << b.rgb[i];
  }
  return ::testing::AssertionSuccess();
}

// A picture with gradients, fine detail and a bright spot, as a Radiance file
// that oiiotool turns into the EXR files under test.
void WriteSource(const std::string& path, int width, int height) {
  FloatImage image;
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 0.05f + 2.0f * x / width;
      p[1] = 0.5f + 0.45f * std::sin(0.9f * x + 0.4f * y);
      p[2] = ((x * 7 + y * 13) % 11) / 4.0f;
      if (std::abs(x - width / 3) + std::abs(y - height / 2) < 3) p[0] = p[1] = p[2] = 900.0f;
    }
  ASSERT_EQ(WriteHdr(image, path.c_str(), true), 1);
}

std::string Info(const std::string& path) {
  CliRun run = RunCli("info " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(OpenExr, EveryCompressionTiledAndScanlineDecodesBitForBitAsOpenImageIODoes) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-compressions");
  WriteSource(dir / "source.hdr", 37, 23);  // odd sizes: partial tiles and blocks
  const char* compressions[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};
  for (const char* compression : compressions)
    for (const char* type : {"half", "float"})
      for (bool tiled : {false, true}) {
        SCOPED_TRACE(std::string(compression) + " " + type + (tiled ? " tiled" : " scanline"));
        const std::string exr = dir / "picture.exr";
        ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " -d " + type + " --compression " + compression +
                          (tiled ? " --tile 16 16" : "") + " -o " + exr));
        CliRun run = RunCli("decode " + exr + " " + dir / "ours.pfm");
        ASSERT_EQ(run.status, 0) << run.err;
        Pfm ours, theirs;
        ASSERT_TRUE(ReadPfm(dir / "ours.pfm", ours));
        ASSERT_TRUE(TheirDecode(exr, dir / "theirs.exr", theirs));
        EXPECT_TRUE(SameBits(ours, theirs));
        const std::string info = Info(exr);
        EXPECT_TRUE(HasLine(info, "format: openexr")) << info;
        EXPECT_TRUE(HasLine(info, "width: 37")) << info;
        EXPECT_TRUE(HasLine(info, "height: 23")) << info;
        EXPECT_TRUE(HasLine(info, "channels: 3")) << info;
        EXPECT_TRUE(HasLine(info, std::string("pixel-type: ") + type)) << info;
        EXPECT_TRUE(HasLine(info, std::string("compression: ") + compression)) << info;
        EXPECT_TRUE(HasLine(info, std::string("tiled: ") + (tiled ? "yes" : "no"))) << info;
        EXPECT_TRUE(HasLine(info, "envmap: none")) << info;
        EXPECT_TRUE(HasLine(info, "layout: unknown")) << info;
      }
}

TEST(OpenExr, AlphaIsIgnoredAndYAloneIsGrey) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-channels");
  WriteSource(dir / "source.hdr", 20, 10);
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " -d half -o " + dir / "rgb.exr"));
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " --ch R,G,B,A=0.25 -d half -o " + dir / "rgba.exr"));
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " --ch R --chnames Y -d half -o " + dir / "y.exr"));
  Pfm rgb, y, ours;
  ASSERT_TRUE(TheirDecode(dir / "rgb.exr", dir / "theirs.exr", rgb));
  ASSERT_TRUE(TheirDecode(dir / "y.exr", dir / "theirs.exr", y));

  ASSERT_TRUE(OurDecode(dir / "rgba.exr", dir / "ours.pfm", ours));
  EXPECT_TRUE(SameBits(ours, rgb));
  EXPECT_TRUE(HasLine(Info(dir / "rgba.exr"), "channels: 4"));

  CliRun run = RunCli("decode " + dir / "y.exr" + " " + dir / "ours.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(ReadPfm(dir / "ours.pfm", ours));
  EXPECT_TRUE(SameBits(ours, y));  // the grey map spread to three channels
  EXPECT_NE(ours.rgb[3 * 7], ours.rgb[3 * 8]);  // and not a constant
}

// Data window: pixels of the display window outside it are 0, pixels outside
// the display window are dropped; the picture is always the display window.
TEST(OpenExr, TheDataWindowIsPlacedInTheDisplayWindow) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-window");
  WriteSource(dir / "source.hdr", 20, 12);
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " -d half -o " + dir / "full.exr"));
  Pfm full, ours;
  ASSERT_TRUE(TheirDecode(dir / "full.exr", dir / "theirs.exr", full));
  auto at = [](const Pfm& p, int x, int y, int c) { return p.rgb[3 * (static_cast<std::size_t>(y) * p.width + x) + c]; };

  // Smaller: 9 x 5 at (6, 4).
  ASSERT_TRUE(Shell("oiiotool " + dir / "full.exr" + " --crop 9x5+6+4 -o " + dir / "small.exr"));
  ASSERT_TRUE(OurDecode(dir / "small.exr", dir / "ours.pfm", ours));
  ASSERT_EQ(ours.width, 20);
  ASSERT_EQ(ours.height, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      for (int c = 0; c < 3; ++c) {
        const bool inside = x >= 6 && x < 15 && y >= 4 && y < 9;
        ASSERT_EQ(at(ours, x, y, c), inside ? at(full, x, y, c) : 0.0f) << x << ", " << y;
      }
  EXPECT_TRUE(HasLine(Info(dir / "small.exr"), "data-window: 6 4 14 8"));

  // Larger: a display window of 8 x 6 at (5, 3) inside the 20 x 12 data.
  ASSERT_TRUE(Shell("oiiotool " + dir / "full.exr" + " --fullsize 8x6+5+3 -o " + dir / "large.exr"));
  ASSERT_TRUE(OurDecode(dir / "large.exr", dir / "ours.pfm", ours));
  ASSERT_EQ(ours.width, 8);
  ASSERT_EQ(ours.height, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(at(ours, x, y, c), at(full, x + 5, y + 3, c)) << x << ", " << y;
}

TEST(OpenExr, AMultiPartFileShowsItsFirstRgbPart) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-parts");
  WriteSource(dir / "source.hdr", 16, 8);
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " --ch R --chnames Y -d half -o " + dir / "y.exr"));
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " --mulc 3 -d float -o " + dir / "rgb.exr"));
  ASSERT_TRUE(Shell("oiiotool " + dir / "y.exr" + " " + dir / "rgb.exr" + " " + dir / "y.exr" +
                    " --siappendall -o " + dir / "parts.exr"));
  const std::string info = Info(dir / "parts.exr");
  ASSERT_TRUE(HasLine(info, "part: 1 of 3")) << info;
  ASSERT_EQ(RunCli("decode " + dir / "parts.exr" + " " + dir / "ours.pfm").status, 0);
  Pfm ours, rgb;
  ASSERT_TRUE(ReadPfm(dir / "ours.pfm", ours));
  ASSERT_TRUE(TheirDecode(dir / "rgb.exr", dir / "theirs.exr", rgb));
  EXPECT_TRUE(SameBits(ours, rgb));
}

TEST(OpenExr, FormatIsToldByTheMagicNumberNotTheName) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-magic");
  WriteSource(dir / "source.hdr", 8, 4);
  ASSERT_TRUE(Shell("oiiotool " + dir / "source.hdr" + " -d half -o " + dir / "picture.exr"));
  std::filesystem::copy_file(dir / "picture.exr", dir / "picture.hdr");
  EXPECT_TRUE(HasLine(Info(dir / "picture.hdr"), "format: openexr"));
  EXPECT_TRUE(HasLine(Info(dir / "picture.hdr"), "layout: latlong"));
  // A Radiance file named .exr is read as Radiance.
  std::filesystem::copy_file(dir / "source.hdr", dir / "radiance.exr");
  EXPECT_TRUE(HasLine(Info(dir / "radiance.exr"), "format: radiance"));
  // A damaged EXR is refused with the library's reason, in one line.
  const std::string whole = ReadWholeFile(dir / "picture.exr");
  ASSERT_TRUE(WriteWholeFile(dir / "cut.exr", std::vector<unsigned char>(whole.begin(), whole.begin() + 40)));
  CliRun run = RunCli("decode " + dir / "cut.exr" + " " + dir / "o.pfm");
  EXPECT_TRUE(IsOneLineError(run)) << run.err;
  EXPECT_NE(run.err.find("cannot read " + dir / "cut.exr" + ": "), std::string::npos) << run.err;
}

// A panorama of a white sky over a black ground.
void WriteSkyOverBlackGround(const std::string& path, int width) {
  FloatImage sky;
  sky.Allocate(width, width / 2);
  for (int y = 0; y < width / 2; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = sky.Pixel(y, x);
      p[0] = p[1] = p[2] = y < width / 4 ? 1.0f : 0.0f;
    }
  ASSERT_EQ(WriteHdr(sky, path.c_str(), true), 1);
}

// The commands that write a picture write OpenEXR, half and ZIP, when the
// name ends in .exr; oiiotool reads them back.
TEST(OpenExr, WritingCommandsWriteHalfZipOpenExr) {
  REQUIRE_TOOL("oiiotool");
  TestDirectory dir("exr-writing");
  WriteSkyOverBlackGround(dir / "sky.hdr", 32);
  const struct {
    std::string arguments;
    std::string output;
    int width, height;
  } cases[] = {
      {"make-sample " + dir / "sample.exr" + " --size 8", dir / "sample.exr", 24, 32},
      {"decode " + dir / "sky.hdr" + " " + dir / "decoded.exr", dir / "decoded.exr", 32, 16},
      {"cross-from-latlong " + dir / "sky.hdr" + " " + dir / "cross.exr" + " --size 4", dir / "cross.exr", 12, 16},
      {"irradiance " + dir / "sky.hdr" + " " + dir / "diffuse.exr" + " --size 4", dir / "diffuse.exr", 12, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    CliRun run = RunCli(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    Pfm back;
    ASSERT_TRUE(TheirDecode(c.output, dir / "back.raw.exr", back));
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    const std::string info = Info(c.output);
    EXPECT_TRUE(HasLine(info, "pixel-type: half")) << info;
    EXPECT_TRUE(HasLine(info, "compression: zip")) << info;
    EXPECT_TRUE(HasLine(info, "tiled: no")) << info;
  }
  // decode keeps the values to half precision.
  Pfm back;
  ASSERT_TRUE(TheirDecode(dir / "decoded.exr", dir / "back.raw.exr", back));
  EXPECT_EQ(back.rgb[0], 1.00390625f);  // the Radiance reader's value, a half exactly
  EXPECT_EQ(back.rgb.back(), 0.0f);
  // No temporary file is left beside the outputs.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".skyvue-", 0), 0u) << entry.path();
}

// The "down" face of the diffuse map of a sky over a black ground is black;
// the panorama is converted before its irradiance is taken.
TEST(Irradiance, APanoramaIsConvertedFirst) {
  TestDirectory dir("irradiance-panorama");
  WriteSkyOverBlackGround(dir / "sky.hdr", 64);
  CliRun run = RunCli("irradiance " + dir / "sky.hdr" + " " + dir / "diffuse.hdr" + " --size 8");
  ASSERT_EQ(run.status, 0) << run.err;
  FloatImage diffuse;
  ASSERT_EQ(diffuse.LoadHdr((dir / "diffuse.hdr").c_str()), 1);
  ASSERT_EQ(diffuse.m_width, 24);
  ASSERT_EQ(diffuse.m_height, 32);
  EXPECT_NEAR(diffuse.Pixel(4, 12)[1], 1.0f, 0.02f);   // up: the cell above the centre
  EXPECT_NEAR(diffuse.Pixel(20, 12)[1], 0.0f, 0.01f);  // down: the cell below it
}

TEST(Commands, EndlessInputIsRefusedAtOnce) {
  for (const char* command : {"irradiance /dev/zero o.hdr", "cross-from-latlong /dev/zero o.hdr", "info /dev/zero",
                              "decode /dev/zero o.pfm", "render /dev/zero o.bmp", "export-dds /dev/zero"}) {
    SCOPED_TRACE(command);
    // Under a timeout first, so that a hang fails (status 124) instead of
    // holding the test.
    const std::string timed = std::string("timeout 20 '") + SKYVUE_CLI_PATH + "' " + command + " >/dev/null 2>&1";
    const int raw = std::system(timed.c_str());
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    CliRun run = RunCli(command);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
  }
}

// Renders one frame of `map` looking along (theta, phi) at a fixed exposure.
bool RenderView(const std::string& map, const std::string& out, const std::string& angles, std::string& error) {
  CliRun run = RunCli("render " + map + " " + out + " --exposure manual:40000 " + angles);
  error = run.err;
  return run.status == 0;
}

const char* const kViews[] = {"--theta 0 --phi 0",   "--theta 90 --phi 0",   "--theta 180 --phi 0",
                              "--theta -90 --phi 0", "--theta 0 --phi 89",    "--theta 0 --phi -89",
                              "--theta 37 --phi 28", "--theta -130 --phi -41"};

TEST(Layouts, AHorizontalCrossRendersTheSameFramesAsItsVerticalCross) {
  TestDirectory dir("layouts-horizontal");
  // Every cell different and not uniform, so that a turned or misplaced cell shows.
  const int S = 16;
  FloatImage vertical;
  vertical.Allocate(3 * S, 4 * S);
  for (int y = 0; y < 4 * S; ++y)
    for (int x = 0; x < 3 * S; ++x) {
      float* p = vertical.Pixel(y, x);
      const bool face = CrossCellHoldsFace(x / S, y / S);
      p[0] = face ? 0.1f + 0.8f * (x % S) / S : 0.0f;
      p[1] = face ? 0.1f + 0.8f * (y % S) / S : 0.0f;
      p[2] = face ? 0.15f * (1 + x / S + 3 * (y / S)) : 0.0f;
    }
  FloatImage horizontal;
  HorizontalCrossFromVertical(vertical, S, horizontal);
  ASSERT_EQ(WriteHdr(vertical, (dir / "vertical.hdr").c_str(), true), 1);
  ASSERT_EQ(WriteHdr(horizontal, (dir / "horizontal.hdr").c_str(), true), 1);
  EXPECT_TRUE(HasLine(Info(dir / "horizontal.hdr"), "layout: horizontal-cross"));
  EXPECT_TRUE(HasLine(Info(dir / "vertical.hdr"), "layout: vertical-cross"));
  for (const char* view : kViews) {
    SCOPED_TRACE(view);
    std::string error;
    ASSERT_TRUE(RenderView(dir / "vertical.hdr", dir / "v.bmp", view, error)) << error;
    ASSERT_TRUE(RenderView(dir / "horizontal.hdr", dir / "h.bmp", view, error)) << error;
    const std::string a = ReadWholeFile(dir / "v.bmp"), b = ReadWholeFile(dir / "h.bmp");
    ASSERT_GT(a.size(), 640u * 480u * 3u);
    EXPECT_TRUE(a == b) << "the frames differ";
  }
  // Auto exposure reads the converted cross too.
  CliRun v = RunCli("render " + dir / "vertical.hdr" + " " + dir / "v.bmp" + " --frames 3 --stats");
  CliRun h = RunCli("render " + dir / "horizontal.hdr" + " " + dir / "h.bmp" + " --frames 3 --stats");
  ASSERT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.out.substr(0, v.out.find('\n')), h.out.substr(0, h.out.find('\n')));
  EXPECT_TRUE(ReadWholeFile(dir / "v.bmp") == ReadWholeFile(dir / "h.bmp"));
}

TEST(Layouts, OtherShapesAreRefusedWithTheLayoutMessage) {
  TestDirectory dir("layouts-refused");
  for (const auto& size : {std::pair{1000, 600}, std::pair{103, 50}, std::pair{30, 30}, std::pair{8, 47}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    FloatImage image;
    image.Allocate(size.first, size.second);
    std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), 0.5f);
    ASSERT_EQ(WriteHdr(image, (dir / "odd.hdr").c_str(), true), 1);
    EXPECT_TRUE(HasLine(Info(dir / "odd.hdr"), "layout: unknown"));
    for (const std::string& command : {"render " + dir / "odd.hdr" + " " + dir / "o.bmp",
                                       "irradiance " + dir / "odd.hdr" + " " + dir / "o.hdr"}) {
      CliRun run = RunCli(command);
      EXPECT_TRUE(IsOneLineError(run)) << run.err;
      EXPECT_NE(run.err.find(kUnknownLayoutMessage), std::string::npos) << run.err;
    }
  }
  // One pixel off 2:1 is still a panorama.
  for (int width : {99, 100, 101}) {
    FloatImage image;
    image.Allocate(width, 50);
    std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), 0.5f);
    ASSERT_EQ(WriteHdr(image, (dir / "pano.hdr").c_str(), true), 1);
    EXPECT_TRUE(HasLine(Info(dir / "pano.hdr"), "layout: latlong")) << width;
  }
}

// A cube map that exrenvmap makes of a panorama shows the view the panorama
// shows, in every direction.
void ExpectCubeMatchesPanorama(const std::string& panorama, const TestDirectory& dir) {
  ASSERT_TRUE(Shell("exrenvmap -c -w 128 " + panorama + " " + dir / "cube.exr"));
  const std::string info = Info(dir / "cube.exr");
  ASSERT_TRUE(HasLine(info, "envmap: cube")) << info;
  ASSERT_TRUE(HasLine(info, "layout: cube-strip")) << info;
  for (const char* view : kViews) {
    SCOPED_TRACE(view);
    std::string error;
    ASSERT_TRUE(RenderView(panorama, dir / "pano.bmp", view, error)) << error;
    ASSERT_TRUE(RenderView(dir / "cube.exr", dir / "cube.bmp", view, error)) << error;
    ByteImage a, b;
    ASSERT_EQ(a.LoadBmp((dir / "pano.bmp").c_str()), 1);
    ASSERT_EQ(b.LoadBmp((dir / "cube.bmp").c_str()), 1);
    // The centre and four points around it, within a few 8-bit steps.
    for (const auto& point : {std::pair{320, 240}, std::pair{250, 200}, std::pair{390, 200}, std::pair{250, 280},
                              std::pair{390, 280}}) {
      const std::vector<int> p = BmpPixel(a, point.first, point.second), q = BmpPixel(b, point.first, point.second);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], q[c], 6) << "at " << point.first << ", " << point.second;
    }
  }
}

TEST(Layouts, AnExrenvmapCubeShowsWhatItsPanoramaShows) {
  REQUIRE_TOOL("exrenvmap");
  TestDirectory dir("layouts-exrenvmap");
  // Colour by direction, so that every direction looks different.
  FloatImage pano;
  pano.Allocate(512, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      const double azimuth = (x + 0.5) / 512 * 2 * M_PI - M_PI, elevation = M_PI / 2 - (y + 0.5) / 256 * M_PI;
      const double d[3] = {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                           std::sin(elevation)};
      float* p = pano.Pixel(y, x);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(0.55 + 0.45 * d[c]);
    }
  std::string error;
  ASSERT_TRUE(WriteOpenExr(pano, (dir / "pano.exr").c_str(), error)) << error;
  ExpectCubeMatchesPanorama(dir / "pano.exr", dir);
}

// One of the public-domain world maps of Debian's blender-data, "" when missing.
std::string BlenderWorld(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path flat = "/usr/share/blender/datafiles/studiolights/world/" + name;
  if (std::filesystem::exists(flat, ec)) return flat.string();
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/blender", ec)) {
    const std::filesystem::path versioned = entry.path() / "datafiles/studiolights/world" / name;
    if (std::filesystem::exists(versioned, ec)) return versioned.string();
  }
  return "";
}

TEST(Layouts, AnExrenvmapCubeOfARealWorldMapShowsWhatTheMapShows) {
  REQUIRE_TOOL("exrenvmap");
  const std::string world = BlenderWorld("forest.exr");
  if (world.empty()) GTEST_SKIP() << "blender-data is not installed";
  TestDirectory dir("layouts-world");
  EXPECT_TRUE(HasLine(Info(world), "layout: latlong"));
  // The loaders scale a map by its brightest value, which exrenvmap's filter
  // lowers on a small sun; clamped at its 80th percentile the map's maximum
  // covers a broad region that survives the resampling.
  FloatImage pano;
  std::string error;
  ASSERT_TRUE(LoadOpenExr(world.c_str(), pano, nullptr, error)) << error;
  std::vector<float> values(pano.m_rows[0], pano.m_rows[0] + pano.FloatCount());
  std::nth_element(values.begin(), values.begin() + values.size() * 8 / 10, values.end());
  const float clamp = values[values.size() * 8 / 10];
  pano.Clamp(0.0f, clamp);
  ASSERT_TRUE(WriteOpenExr(pano, (dir / "world.exr").c_str(), error)) << error;
  ExpectCubeMatchesPanorama(dir / "world.exr", dir);
}

}  // namespace
