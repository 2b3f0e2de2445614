/*
 * Checks a float cube-map export by reading the finished file back byte by byte. A generated mip
 * chain is written to a temporary path, loaded whole and compared first with the fixed header
 * fields, then with the texels, face by face and from the largest level down in each face. Both
 * four-channel formats take the same path and differ in format number and texel size. A second
 * test makes sure that unsuitable input is refused without leaving a file.
 */
#include "image/dds_float_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "image/half_float.h"
#include "tests/image/ibl_containers.h"

namespace {

using namespace ibl_test;

// A reader after Microsoft's description of DDS_HEADER and DDS_HEADER_DXT10:
// every field, then the faces with their whole chains.
TEST(DdsFloatWriter, CubeFollowsTheDx10Layout) {
  struct Case {
    IblTexelFormat format;
    std::uint32_t dxgi;
    int texelBytes;
  };
  const Case cases[] = {{IblTexelFormat::Rgba16Float, 10, 8}, {IblTexelFormat::Rgba32Float, 2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DXGI format " << c.dxgi);
    const std::vector<IblImage> chain = TestChain(6, 3, 3);
    const std::string path = TempPath("cube.dds");
    std::string error;
    ASSERT_TRUE(WriteDdsFloatCube(path, c.format, chain, error)) << error;
    const std::string b = ReadWholeFile(path);
    // Removed as soon as it is in memory, so a failed check below leaves nothing behind.
    std::remove(path.c_str());
    const std::size_t texels = 16 + 4 + 1;
    // 148 is 4 bytes of magic, 124 of header and 20 of DX10 extension. With 8-byte texels the file
    // has 148 + 6 * 21 * 8 = 1156 bytes.
    ASSERT_EQ(b.size(), 148 + 6 * texels * c.texelBytes);
    EXPECT_EQ(b.substr(0, 4), "DDS ");
    EXPECT_EQ(U32(b, 4), 124u);                                   // dwSize
    EXPECT_EQ(U32(b, 8) & 0x100F, 0x100Fu);                       // CAPS HEIGHT WIDTH PITCH ... PIXELFORMAT
    EXPECT_TRUE(U32(b, 8) & 0x20000);                             // MIPMAPCOUNT
    EXPECT_EQ(U32(b, 12), 4u);                                    // dwHeight
    EXPECT_EQ(U32(b, 16), 4u);                                    // dwWidth
    EXPECT_EQ(U32(b, 20), 4u * c.texelBytes);                     // dwPitchOrLinearSize
    EXPECT_EQ(U32(b, 28), 3u);                                    // dwMipMapCount
    EXPECT_EQ(U32(b, 76), 32u);                                   // ddspf.dwSize
    EXPECT_EQ(U32(b, 80), 0x4u);                                  // ddspf.dwFlags: FOURCC
    EXPECT_EQ(b.substr(84, 4), "DX10");                           // ddspf.dwFourCC
    EXPECT_EQ(U32(b, 108), 0x401008u);                            // dwCaps: COMPLEX TEXTURE MIPMAP
    EXPECT_EQ(U32(b, 112), 0xFE00u);                              // dwCaps2: CUBEMAP, all faces
    EXPECT_EQ(U32(b, 128), c.dxgi);                               // dxgiFormat
    EXPECT_EQ(U32(b, 132), 3u);                                   // resourceDimension: TEXTURE2D
    EXPECT_EQ(U32(b, 136), 0x4u);                                 // miscFlag: TEXTURECUBE
    EXPECT_EQ(U32(b, 140), 1u);                                   // arraySize
    std::size_t at = 148;
    for (int f = 0; f < 6; ++f) {
      for (int k = 0; k < 3; ++k) {
        const int n = 4 >> k;
        for (int i = 0; i < n * n; ++i) {
          // The offset advances by one channel, 2 bytes for half and 4 for float, and is never
          // recomputed, so a gap or a wrong order shifts all that follows.
          for (int ch = 0; ch < 4; ++ch, at += c.texelBytes / 4) {
            const float got = c.texelBytes == 16 ? F32(b, at) : FloatFromHalf(U16(b, at));
            // The fourth channel is expected as 1. Exact equality in the half format needs source
            // values that a half can hold.
            const float want = ch < 3 ? chain[k].Texel(f, i % n, i / n)[ch] : 1.0f;
            ASSERT_EQ(got, want) << "face " << f << " level " << k << " texel " << i << " channel " << ch;
          }
        }
      }
    }
  }
}

TEST(DdsFloatWriter, RefusesWhatIsNotAnRgbaCube) {
  std::string error;
  const std::string path = TempPath("table.dds");
  EXPECT_FALSE(WriteDdsFloatCube(path, IblTexelFormat::Rg16Float, TestChain(6, 2, 1), error));
  EXPECT_FALSE(WriteDdsFloatCube(path, IblTexelFormat::Rgba16Float, TestChain(1, 3, 1), error));
  // Both calls must refuse before the file is created, as an empty file would fail here too.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
