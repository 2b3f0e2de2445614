/*
 * Writes small three-level image chains as KTX2 files and checks them in two independent ways. The
 * layout test reads the file into memory and follows its own offsets from header to descriptor,
 * key/value data, level index and texels. The parser test has a Node script print the fields it
 * reads as one line of text, which must equal a line built from the same chain. Both run over one
 * shared format table, so a new format needs a row there. A further test covers the error text
 * when the file can't be created.
 */
#include "image/ktx2_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/half_float.h"
#include "tests/image/ibl_containers.h"

namespace {

using namespace ibl_test;

// typeSize is the bytes of one component and channels counts the stored components, alpha
// included, so texelBytes = typeSize * channels: 2 * 4 = 8, 4 * 4 = 16, 2 * 2 = 4.
struct FormatCase {
  IblTexelFormat format;
  std::uint32_t vkFormat;
  std::uint32_t typeSize;
  int texelBytes;
  int faces;
  int channels;
};
const FormatCase kFormats[] = {
    {IblTexelFormat::Rgba16Float, 97, 2, 8, 6, 4},   // VK_FORMAT_R16G16B16A16_SFLOAT
    {IblTexelFormat::Rgba32Float, 109, 4, 16, 6, 4},  // VK_FORMAT_R32G32B32A32_SFLOAT
    {IblTexelFormat::Rg16Float, 83, 2, 4, 1, 2},      // VK_FORMAT_R16G16_SFLOAT
};

// Every field read as the KTX 2.0 specification lays it out.
TEST(Ktx2Writer, FileFollowsTheKtx2Layout) {
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(testing::Message() << "vkFormat " << fc.vkFormat);
    const std::vector<IblImage> chain = TestChain(fc.faces, 3, 3);
    const std::string path = TempPath("layout.ktx2");
    std::string error;
    ASSERT_TRUE(WriteKtx2(path, fc.format, chain, error)) << error;
    const std::string b = ReadWholeFile(path);
    // The contents are already in memory, so removing the file here leaves nothing behind when a
    // later assertion ends the test.
    std::remove(path.c_str());
    // The fixed header takes 80 bytes and each of the three level index entries 24; a shorter file
    // must stop the test before those offsets are read.
    ASSERT_GE(b.size(), 80u + 3 * 24);
    const unsigned char id[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(0, std::memcmp(b.data(), id, 12));
    EXPECT_EQ(U32(b, 12), fc.vkFormat);
    EXPECT_EQ(U32(b, 16), fc.typeSize);
    EXPECT_EQ(U32(b, 20), 4u);  // pixelWidth
    EXPECT_EQ(U32(b, 24), 4u);  // pixelHeight
    EXPECT_EQ(U32(b, 28), 0u);  // pixelDepth
    EXPECT_EQ(U32(b, 32), 0u);  // layerCount
    EXPECT_EQ(U32(b, 36), static_cast<std::uint32_t>(fc.faces));
    EXPECT_EQ(U32(b, 40), 3u);  // levelCount
    EXPECT_EQ(U32(b, 44), 0u);  // supercompressionScheme
    const std::uint32_t dfdOffset = U32(b, 48), dfdLength = U32(b, 52);
    const std::uint32_t kvdOffset = U32(b, 56), kvdLength = U32(b, 60);
    EXPECT_EQ(U64(b, 64), 0u);  // sgdByteOffset
    EXPECT_EQ(U64(b, 72), 0u);  // sgdByteLength
    EXPECT_EQ(dfdOffset, 80u + 3 * 24);
    // The data format descriptor: total size, then one basic block.
    const int samples = fc.channels;
    // Four samples give 4 + 24 + 64 = 92 bytes. The block size stored below leaves out the leading
    // 4-byte total, hence 88.
    EXPECT_EQ(dfdLength, 4u + 24 + 16 * samples);
    EXPECT_EQ(U32(b, dfdOffset), dfdLength);
    EXPECT_EQ(U32(b, dfdOffset + 4), 0u);                                       // vendor Khronos, basic format
    EXPECT_EQ(U32(b, dfdOffset + 8), 2u | ((24u + 16 * samples) << 16));        // version 2, block size
    EXPECT_EQ(U32(b, dfdOffset + 12), 1u | (1u << 8) | (1u << 16));             // RGBSDA, BT.709, linear
    EXPECT_EQ(U32(b, dfdOffset + 16), 0u);                                      // 1 x 1 x 1 x 1 blocks
    EXPECT_EQ(U32(b, dfdOffset + 20), static_cast<std::uint32_t>(fc.texelBytes));  // bytesPlane0
    const int bits = fc.texelBytes * 8 / samples;
    // Alpha has channel id 15, not 3; the two-channel format uses just the first two entries.
    const std::uint32_t channelIds[4] = {0, 1, 2, 15};
    for (int s = 0; s < samples; ++s) {
      const std::size_t at = dfdOffset + 28 + 16 * s;
      const std::uint32_t w = U32(b, at);
      EXPECT_EQ(w & 0xFFFF, static_cast<std::uint32_t>(s * bits));  // bitOffset
      EXPECT_EQ((w >> 16) & 0xFF, static_cast<std::uint32_t>(bits - 1));  // bitLength - 1
      EXPECT_EQ(w >> 24, channelIds[s] | 0xC0u);  // channel, float and signed
      EXPECT_EQ(F32(b, at + 8), -1.0f);
      EXPECT_EQ(F32(b, at + 12), 1.0f);
    }
    // Key/value data: a KTXwriter entry.
    EXPECT_EQ(kvdOffset, dfdOffset + dfdLength);
    EXPECT_EQ(kvdLength % 4, 0u);
    // Skips the entry's 4-byte length. The explicit count of 10 keeps the terminating NUL in the
    // expected key, which a plain literal conversion would drop.
    EXPECT_EQ(b.substr(kvdOffset + 4, 10), std::string("KTXwriter\0", 10));
    // Level index: level 0 first; the data lies smallest level first, each
    // level aligned to lcm(texel size, 4), faces packed within a level.
    std::uint64_t previous = b.size();
    // previous holds the start of the next larger level, or the file size for level 0. Each level
    // must end at or before it, which proves both the reversed order and the absence of overlap.
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "level " << k);
      const std::uint64_t offset = U64(b, 80 + 24 * k), length = U64(b, 88 + 24 * k);
      const int n = 4 >> k;
      EXPECT_EQ(length, static_cast<std::uint64_t>(fc.texelBytes) * n * n * fc.faces);
      EXPECT_EQ(U64(b, 96 + 24 * k), length);
      // For texel sizes 4, 8 and 16 the larger of 4 and the size equals their least common
      // multiple; a 6-byte texel would need a real lcm.
      EXPECT_EQ(offset % std::max(4, fc.texelBytes), 0u);
      EXPECT_LE(offset + length, previous);
      previous = offset;
      for (int f = 0; f < fc.faces; ++f) {
        for (int i = 0; i < n * n; ++i) {
          for (int ch = 0; ch < fc.channels; ++ch) {
            const std::size_t at = offset + (static_cast<std::size_t>(f) * n * n + i) * fc.texelBytes +
                                   ch * (fc.texelBytes / fc.channels);
            // The comparison is exact, so the chain's values must survive conversion to half
            // without rounding.
            const float got = fc.typeSize == 4 ? F32(b, at) : FloatFromHalf(U16(b, at));
            // The expected alpha is the constant 1, not a value read from the chain.
            const float want = ch < 3 ? chain[k].Texel(f, i % n, i / n)[ch] : 1.0f;
            ASSERT_EQ(got, want) << "face " << f << " texel " << i << " channel " << ch;
          }
        }
      }
    }
    EXPECT_GE(U64(b, 80), kvdOffset + kvdLength);
  }
}

// The parent folder doesn't exist; the match relies on the C library's English message for that
// error.
TEST(Ktx2Writer, UnwritableFolderFailsWithTheReason) {
  std::string error;
  EXPECT_FALSE(WriteKtx2("/nonexistent-skyvue-folder/x.ktx2", IblTexelFormat::Rgba16Float, TestChain(6, 3, 1), error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// The npm package ktx-parse, installed into the build tree at test time,
// reads the files back; skipped when npm or the registry is not reachable.
TEST(Ktx2Writer, KtxParseReadsTheFiles) {
  if (std::system("command -v npm >/dev/null 2>&1 && command -v node >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "npm or node is not installed";
  const std::string dir = (std::filesystem::current_path() / "npm-checkers").string();
  // The lock keeps test processes that share a build folder from installing at the same time. An
  // existing package.json skips the download, and the timeout bounds a stalled one.
  const std::string install = "flock '" + dir + ".lock' sh -c 'test -f \"" + dir +
                              "/node_modules/ktx-parse/package.json\" || timeout 180 npm install --prefix \"" + dir +
                              "\" --no-audit --no-fund --silent ktx-parse' >/dev/null 2>&1";
  if (std::system(install.c_str()) != 0) GTEST_SKIP() << "ktx-parse could not be installed from the npm registry";
  const std::string script = dir + "/read-ktx2.mjs";
  {
    // The enclosing block closes the stream, so the script is completely on disk before node runs
    // it.
    std::ofstream s(script);
    s << "import { read } from 'ktx-parse';\n"
         "import { readFileSync } from 'node:fs';\n"
         "const c = read(new Uint8Array(readFileSync(process.argv[2])));\n"
         "const d = c.dataFormatDescriptor[0];\n"
         "const out = [c.vkFormat, c.typeSize, c.pixelWidth, c.pixelHeight, c.faceCount, c.levels.length,\n"
         "  c.supercompressionScheme, d.colorModel, d.transferFunction, d.samples.length, c.keyValue.KTXwriter];\n"
         "for (const l of c.levels) { const v = new DataView(l.levelData.buffer, l.levelData.byteOffset);\n"
         "  out.push(l.levelData.byteLength, c.typeSize === 4 ? v.getFloat32(0, true) : v.getUint16(0, true)); }\n"
         "console.log(out.join(' '));\n";
  }
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(testing::Message() << "vkFormat " << fc.vkFormat);
    const std::vector<IblImage> chain = TestChain(fc.faces, 3, 3);
    const std::string path = TempPath("parse.ktx2"), out = TempPath("parse.txt");
    std::string error;
    ASSERT_TRUE(WriteKtx2(path, fc.format, chain, error)) << error;
    ASSERT_EQ(0, std::system(("node '" + script + "' '" + path + "' > '" + out + "'").c_str()));
    std::string line = ReadWholeFile(out);
    std::remove(path.c_str());
    std::remove(out.c_str());
    std::ostringstream want;
    // Same order as the script's out array: 4 4 is the size, 3 the level count, 0 no
    // supercompression, 1 1 the color model and transfer function.
    want << fc.vkFormat << ' ' << fc.typeSize << " 4 4 " << fc.faces << " 3 0 1 1 " << fc.channels << " Skyvue HDR";
    for (int k = 0; k < 3; ++k) {
      const int n = 4 >> k;
      want << ' ' << fc.texelBytes * n * n * fc.faces << ' ';
      const float first = chain[k].data[0];
      if (fc.typeSize == 4) {
        // Compared as text, so the value must print alike from a default C++ stream and from
        // JavaScript. Halves avoid this by printing their raw bits as an integer.
        want << first;
      } else {
        want << HalfFromFloat(first);
      }
    }
    EXPECT_EQ(line, want.str() + "\n");
  }
}

}  // namespace
