/*
 * Runs the decode command on small pictures and compares the written file byte for byte with the
 * expected layout. The HDR input comes from the tool's own make-test-hdr command and the BMP input
 * from ByteImage, so each test makes its input before decoding. The error cases compare the whole
 * stderr text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tests/tools/cli_run.h"

namespace {

TEST(DecodeCommand, RadianceToPfmWithTheFirstScanlineOnTop) {
  const std::string hdr = CliTempPath("decode.hdr"), pfm = CliTempPath("decode.pfm");
  ASSERT_EQ(RunCli("make-test-hdr " + hdr + " --size 2").status, 0);
  CliRun run = RunCli("decode " + hdr + " " + pfm);
  ASSERT_EQ(run.status, 0) << run.err;
  FloatImage image;
  ASSERT_EQ(image.LoadHdr(hdr.c_str()), 1);
  const std::string data = ReadWholeFile(pfm);
  // A negative scale marks the floats as little-endian.
  const std::string header = "PF\n6 8\n-1.0\n";
  // Three 4-byte floats make 12 bytes a pixel and 72 a row, so 576 bytes follow the header.
  ASSERT_EQ(data.size(), header.size() + 6 * 8 * 12);
  EXPECT_EQ(data.substr(0, header.size()), header);
  for (int fileRow = 0; fileRow < 8; ++fileRow) {
    // The PFM's first row is the bottom of the picture: image row 7.
    EXPECT_EQ(std::memcmp(data.data() + header.size() + fileRow * 72, image.m_rows[7 - fileRow], 72), 0) << fileRow;
  }
  std::remove(hdr.c_str());
  std::remove(pfm.c_str());
}

TEST(DecodeCommand, BmpToPpmWithTheTopRowFirst) {
  ByteImage image;
  // Three pixels take 9 bytes, which a BMP file pads to 12 a row; the PPM must hold none of that
  // padding.
  image.Allocate(3, 2);
  // Bottom row (row 0): blue pixels; top row (row 1): red, green, white.
  const BYTE bottom[9] = {255, 0, 0, 200, 0, 0, 100, 0, 0};
  const BYTE top[9] = {0, 0, 255, 0, 255, 0, 255, 255, 255};
  std::memcpy(image.m_rows[0], bottom, 9);
  std::memcpy(image.m_rows[1], top, 9);
  const std::string bmp = CliTempPath("decode.bmp"), ppm = CliTempPath("decode.ppm");
  ASSERT_EQ(image.SaveBmp(bmp.c_str()), 1);
  CliRun run = RunCli("decode " + bmp + " " + ppm);
  ASSERT_EQ(run.status, 0) << run.err;
  // The explicit length 9 keeps the zero bytes, at which a plain C string would end. The blue
  // pixel 200, 0, 0 comes out as 00 00 c8.
  const std::string expected = std::string("P6\n3 2\n255\n") +
                               std::string("\xff\x00\x00\x00\xff\x00\xff\xff\xff", 9) +  // top: red, green, white
                               std::string("\x00\x00\xff\x00\x00\xc8\x00\x00\x64", 9);  // bottom: blues
  EXPECT_EQ(ReadWholeFile(ppm), expected);
  std::remove(bmp.c_str());
  std::remove(ppm.c_str());
}

TEST(DecodeCommand, ErrorsAreOneLine) {
  const std::string hdr = CliTempPath("err.hdr");
  // The second and third cases need a readable picture, so that they fail on the output and not on
  // the input.
  ASSERT_EQ(RunCli("make-test-hdr " + hdr + " --size 1").status, 0);
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"decode /nonexistent/a.hdr " + CliTempPath("o.pfm"),
       "skyvue-cli: cannot read /nonexistent/a.hdr: No such file or directory\n"},
      {"decode " + hdr + " " + CliTempPath("o.ppm"),
       "skyvue-cli: an HDR picture decodes to a float map: name the output .pfm or .exr\n"},
      {"decode " + hdr + " /nonexistent/skyvue/o.pfm", "skyvue-cli: cannot write /nonexistent/skyvue/o.pfm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CliRun run = RunCli(c.arguments);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_EQ(run.err, c.message);
  }
  std::remove(hdr.c_str());
}

}  // namespace
