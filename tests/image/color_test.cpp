#include "image/color.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <cstring>
#include <vector>

#include "tests/image/hdr_bytes.h"
#include "tests/support/whole_file.h"

namespace {

// Returns the raw pixels and passes the status out through result, so a test can check both. The
// 0xCD fill makes pixels the reader never wrote stand out from zeros.
std::vector<unsigned char> Decode(const HdrBytes& bytes, int length, int& result) {
  ByteStream stream;
  OpenOver(stream, bytes);
  std::vector<unsigned char> buffer(4 * static_cast<std::size_t>(length), 0xCD);
  result = ReadRgbeScanline(buffer.data(), length, stream);
  return buffer;
}

std::vector<unsigned char> Pixels(std::initializer_list<std::initializer_list<int>> pixels) {
  std::vector<unsigned char> out;
  for (auto p : pixels)
    for (int v : p) out.push_back(static_cast<unsigned char>(v));
  return out;
}

TEST(RgbeToColor, KnownPixelAndTheAddedHalf) {
  // Each mantissa gets 0.5 added and is scaled by 2^(exponent - 136). Here the scale is 1/128, so
  // red is 128.5 / 128 = 1.00390625.
  const unsigned char rgbe[4] = {128, 64, 32, 129};
  float c[3];
  RgbeToColor(rgbe, c);
  EXPECT_EQ(c[0], 1.00390625f);
  EXPECT_EQ(c[1], 0.50390625f);
  EXPECT_EQ(c[2], 0.25390625f);
  // Exponent 136 makes the scale 1, which leaves the added half alone in the result.
  const unsigned char zero[4] = {0, 0, 0, 136};
  RgbeToColor(zero, c);
  EXPECT_EQ(c[0], 0.5f);  // the half is added to a zero mantissa too
}

TEST(RgbeToColor, ExponentZeroIsBlack) {
  const unsigned char rgbe[4] = {255, 17, 1, 0};
  // Starting from ones shows that black is really written, not merely left over.
  float c[3] = {1, 1, 1};
  RgbeToColor(rgbe, c);
  EXPECT_EQ(c[0], 0.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 0.0f);
}

TEST(ReadScanline, ConvertsEveryMantissaAndExponentLikeRgbeToColor) {
  // ReadScanline converts through a table; it must give the same bits as the
  // double-precision formula for all 256 x 256 combinations (subnormal floats
  // at the smallest exponents included).
  HdrBytes bytes;
  // As m runs through 0 to 255, so do 255 - m and m * 7 modulo 256, so each channel meets every
  // mantissa at every exponent. No pixel here starts with 1, 1, 1, which the old form would take
  // as a repeat marker.
  for (int e = 0; e < 256; ++e)
    for (int m = 0; m < 256; ++m) bytes.Bytes({m, 255 - m, (m * 7) & 0xFF, e});
  ByteStream stream;
  OpenOver(stream, bytes);
  const int length = 65536;  // above 32767: read in the old form, i.e. flat here
  std::vector<float> row(3 * length);
  ASSERT_EQ(ReadScanline(row.data(), length, stream), 0);
  const auto& data = bytes.Data();
  for (int i = 0; i < length; ++i) {
    float expected[3];
    RgbeToColor(&data[4 * i], expected);
    // Comparing memory demands identical bits, where a float comparison would accept 0 and -0 as
    // equal.
    ASSERT_EQ(std::memcmp(expected, &row[3 * i], sizeof expected), 0) << "pixel " << i;
  }
}

TEST(ReadScanline, RepeatedPixelsConvertLikeAnyOther) {
  HdrBytes bytes;
  // The fourth pixel differs from the third only in blue, so a conversion that reuses the previous
  // result must compare more than red and green.
  bytes.Repeat({10, 20, 30, 130}, 3).Bytes({10, 20, 31, 130}).Bytes({10, 20, 31, 130});
  ByteStream stream;
  OpenOver(stream, bytes);
  float row[15];
  ASSERT_EQ(ReadScanline(row, 5, stream), 0);
  const auto& data = bytes.Data();
  for (int i = 0; i < 5; ++i) {
    float expected[3];
    RgbeToColor(&data[4 * i], expected);
    EXPECT_EQ(std::memcmp(expected, &row[3 * i], sizeof expected), 0) << "pixel " << i;
  }
}

// `rows` run-length scanlines of `length` random runs and literals; the RGBE
// pixels they code go into `expected`.
HdrBytes RandomRunLengthRows(int length, int rows, unsigned seed, std::vector<unsigned char>& expected) {
  std::mt19937 random(seed);
  HdrBytes bytes;
  expected.assign(4 * static_cast<std::size_t>(length) * rows, 0);
  for (int row = 0; row < rows; ++row) {
    bytes.Bytes({2, 2, length >> 8, length & 0xFF});
    for (int c = 0; c < 4; ++c) {
      for (int pos = 0; pos < length;) {
        const bool run = random() % 2;
        // A run codes at most 127 pixels, a literal 128.
        const int count = std::min(length - pos, 1 + static_cast<int>(random() % (run ? 127 : 128)));
        unsigned char* out = &expected[4 * (static_cast<std::size_t>(row) * length + pos) + c];
        if (run) {
          const int value = static_cast<int>(random() % 256);
          bytes.Bytes({128 + count, value});
          for (int i = 0; i < count; ++i) out[4 * i] = static_cast<unsigned char>(value);
        } else {
          bytes.Bytes({count});
          for (int i = 0; i < count; ++i) {
            out[4 * i] = static_cast<unsigned char>(random() % 256);
            bytes.Bytes({out[4 * i]});
          }
        }
        pos += count;
      }
    }
  }
  return bytes;
}

// Whether a float row holds RgbeToColor of each RGBE pixel, bit for bit.
bool ConvertsLikeRgbeToColor(const float* row, const unsigned char* rgbe, int length) {
  for (int i = 0; i < length; ++i) {
    float expected[3];
    RgbeToColor(rgbe + 4 * static_cast<std::size_t>(i), expected);
    if (std::memcmp(expected, row + 3 * static_cast<std::size_t>(i), sizeof expected) != 0) return false;
  }
  return true;
}

TEST(ReadRgbeScanline, RunLengthScanlinesAcrossTheFileBufferDecodeAsFromMemory) {
  // Scanlines of random runs and literals, several file buffers long, so that
  // codes, run values and literals are split at every kind of place by the
  // end of a buffer: from a file they decode to the bytes they give from
  // memory, where the whole file is one window, and to the bytes coded; and
  // to floats (through planes of their own) as those bytes convert.
  constexpr int kLength = 5000;
  constexpr int kRows = 28;
  std::vector<unsigned char> expected;
  const HdrBytes bytes = RandomRunLengthRows(kLength, kRows, 17, expected);
  ASSERT_GT(bytes.Size(), std::size_t{2} << 16);  // more than two of the stream's 64 KB buffers
  ByteStream memory;
  OpenOver(memory, bytes);
  std::vector<unsigned char> fromFile(4 * kLength), fromMemory(4 * kLength);
  for (int row = 0; row < kRows; ++row) {
    ASSERT_EQ(ReadRgbeScanline(fromMemory.data(), kLength, memory), 0);
    ASSERT_TRUE(std::equal(fromMemory.begin(), fromMemory.end(), expected.begin() + 4 * static_cast<std::ptrdiff_t>(row) * kLength));
  }
  // Leading bytes, read and dropped first, move every buffer end over 64
  // consecutive places of the coded bytes.
  const std::string path = ::testing::TempDir() + "skyvue-rle-across-buffers.bin";
  for (int lead = 0; lead < 64; ++lead) {
    SCOPED_TRACE("lead " + std::to_string(lead));
    std::vector<unsigned char> file(static_cast<std::size_t>(lead), 0x55);
    file.insert(file.end(), bytes.Data().begin(), bytes.Data().end());
    ASSERT_TRUE(WriteWholeFile(path, file));
    ByteStream stream;
    ASSERT_TRUE(stream.OpenFile(path.c_str()));
    for (int i = 0; i < lead; ++i) stream.Getc();
    for (int row = 0; row < kRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      ASSERT_EQ(ReadRgbeScanline(fromFile.data(), kLength, stream), 0);
      ASSERT_TRUE(std::equal(fromFile.begin(), fromFile.end(), expected.begin() + 4 * static_cast<std::ptrdiff_t>(row) * kLength));
    }
    EXPECT_EQ(stream.Getc(), ByteStream::kEof);
    ByteStream floats;
    ASSERT_TRUE(floats.OpenFile(path.c_str()));
    for (int i = 0; i < lead; ++i) floats.Getc();
    std::vector<float> row(3 * kLength);
    for (int r = 0; r < kRows; ++r) {
      SCOPED_TRACE("float row " + std::to_string(r));
      ASSERT_EQ(ReadScanline(row.data(), kLength, floats), 0);
      ASSERT_TRUE(ConvertsLikeRgbeToColor(row.data(), &expected[4 * static_cast<std::size_t>(r) * kLength], kLength));
    }
  }
  std::remove(path.c_str());
}

TEST(ReadScanline, RunLengthScanlinesOfEveryShapeConvertLikeRgbeToColor) {
  // Lengths at and around the sixteen pixels converted at a time, and
  // nothing written past a row's last float.
  for (int length : {8, 15, 16, 17, 32, 33, 100, 32767}) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::vector<unsigned char> expected;
    const HdrBytes bytes = RandomRunLengthRows(length, 3, static_cast<unsigned>(length), expected);
    ByteStream stream;
    OpenOver(stream, bytes);
    for (int r = 0; r < 3; ++r) {
      std::vector<float> row(3 * static_cast<std::size_t>(length) + 4, -7.0f);
      ASSERT_EQ(ReadScanline(row.data(), length, stream), 0);
      EXPECT_TRUE(ConvertsLikeRgbeToColor(row.data(), &expected[4 * static_cast<std::size_t>(r) * length], length));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(row[3 * static_cast<std::size_t>(length) + i], -7.0f);
    }
  }
}

TEST(ReadScanline, RunLengthScanlinesConvertEveryMantissaAndExponentOnEveryPath) {
  // Run-length rows are converted sixteen pixels at a time in the widest
  // lanes the processor has, or in narrower ones: both must give the bits of
  // RgbeToColor for all 256 x 256 combinations, through the process-wide
  // buffer and through a caller's.
  HdrBytes bytes;
  std::vector<unsigned char> expected;
  const int length = 256;
  for (int e = 0; e < 256; ++e) {
    bytes.Bytes({2, 2, length >> 8, length & 0xFF});
    for (int c = 0; c < 4; ++c) {
      for (int half = 0; half < 2; ++half) {
        bytes.Bytes({128});
        for (int m = 128 * half; m < 128 * half + 128; ++m) bytes.Bytes({c == 3 ? e : (m * (c + 1) * 37) & 0xFF});
      }
    }
    for (int m = 0; m < length; ++m)
      expected.insert(expected.end(), {static_cast<unsigned char>(m * 37 & 0xFF),
                                       static_cast<unsigned char>(m * 74 & 0xFF),
                                       static_cast<unsigned char>(m * 111 & 0xFF), static_cast<unsigned char>(e)});
  }
  for (bool wide : {true, false}) {
    for (bool ownBuffer : {false, true}) {
      SCOPED_TRACE(testing::Message() << (wide ? "wide" : "narrow") << " lanes, "
                                      << (ownBuffer ? "caller's" : "process-wide") << " buffer");
      color_testing::UseWideVectors(wide);
      ByteStream stream;
      OpenOver(stream, bytes);
      std::vector<unsigned char> scratch;
      for (int e = 0; e < 256; ++e) {
        std::vector<float> row(3 * length);
        const int read = ownBuffer ? ReadScanline(row.data(), length, stream, scratch)
                                   : ReadScanline(row.data(), length, stream);
        ASSERT_EQ(read, 0);
        ASSERT_TRUE(ConvertsLikeRgbeToColor(row.data(), &expected[4 * static_cast<std::size_t>(e) * length], length))
            << "exponent " << e;
      }
      color_testing::UseWideVectors(true);
    }
  }
}

TEST(ReadRgbeScanline, FlatPixels) {
  HdrBytes bytes;
  bytes.Bytes({9, 8, 7, 6}).Bytes({5, 4, 3, 2}).Bytes({1, 2, 3, 4});
  int result = 0;
  EXPECT_EQ(Decode(bytes, 3, result), Pixels({{9, 8, 7, 6}, {5, 4, 3, 2}, {1, 2, 3, 4}}));
  EXPECT_EQ(result, 0);
}

TEST(ReadRgbeScanline, RunLengthScanline) {
  HdrBytes bytes;
  // The last two start bytes give the width, high byte first. Within a channel, a count byte above
  // 128 means a run of count - 128 copies of the next byte, and a smaller one means that many
  // literal bytes. So 134, 50 writes six times 50, and a count of 0 writes nothing but is still
  // valid.
  bytes.Bytes({2, 2, 0, 10})                           // run-length start, length 10
      .Bytes({128 + 6, 50}).Bytes({4, 1, 2, 3, 4})      // red: run of 6, literal of 4
      .Bytes({3, 7, 8, 9}).Bytes({128 + 7, 60})         // green: literal of 3, run of 7
      .Bytes({0}).Bytes({128 + 10, 70})                 // blue: empty literal, run of 10
      .Bytes({128 + 5, 129}).Bytes({128 + 5, 130});     // exponent: two runs of 5
  // Starting at a value the reader does not return proves that the 0 checked below came from the
  // call.
  int result = -5;
  auto out = Decode(bytes, 10, result);
  ASSERT_EQ(result, 0);
  const int red[10] = {50, 50, 50, 50, 50, 50, 1, 2, 3, 4};
  const int green[10] = {7, 8, 9, 60, 60, 60, 60, 60, 60, 60};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[4 * i], red[i]);
    EXPECT_EQ(out[4 * i + 1], green[i]);
    EXPECT_EQ(out[4 * i + 2], 70);
    EXPECT_EQ(out[4 * i + 3], i < 5 ? 129 : 130);
  }
}

TEST(ReadRgbeScanline, RunLengthFailures) {
  struct Case {
    const char* what;
    HdrBytes bytes;
  };
  std::vector<Case> cases(5);
  cases[0].what = "coded length differs from the width";
  // The four channels are well formed for a width of 9; only the mismatch with the requested 8
  // makes this fail.
  cases[0].bytes.Bytes({2, 2, 0, 9}).Repeat({128 + 9, 1}, 4);
  cases[1].what = "run passes the end";
  cases[1].bytes.Bytes({2, 2, 0, 8}).Bytes({128 + 9, 1});
  cases[2].what = "literal passes the end";
  cases[2].bytes.Bytes({2, 2, 0, 8}).Bytes({9, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  cases[3].what = "end of file in a run value";
  cases[3].bytes.Bytes({2, 2, 0, 8}).Bytes({128 + 8});
  cases[4].what = "end of file in the exponent stream";
  // Three channels are complete, then the exponent literal promises 3 bytes and only 2 follow.
  cases[4].bytes.Bytes({2, 2, 0, 8}).Repeat({128 + 8, 1}, 3).Bytes({3, 1, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = 0;
    Decode(c.bytes, 8, result);
    EXPECT_EQ(result, -1);
  }
}

TEST(ReadRgbeScanline, ShortAndLongScanlinesAreAlwaysOldForm) {
  // A width of 7 or 32768 with a first byte of 2 is read as flat pixels.
  for (int length : {7, 32768}) {
    SCOPED_TRACE(length);
    HdrBytes bytes;
    // For width 7 the start bytes even carry the matching length, so only the width itself rules
    // out the run-length form. For 32768 the low byte is 0.
    bytes.Bytes({2, 2, 0, static_cast<int>(length & 0xFF)}).Repeat({3, 4, 5, 6}, length - 1);
    int result = -5;
    auto out = Decode(bytes, length, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[4 * (length - 1)], 3);
  }
}

TEST(ReadRgbeScanline, TopBitInTheThirdByteMeansAnOrdinaryPixel) {
  HdrBytes bytes;
  // In a run-length start the third byte is the high part of the width. 200 has its top bit set,
  // which no width up to 32767 can produce.
  bytes.Bytes({2, 2, 200, 5})    // first pixel, not a run-length start
      .Repeat({1, 2, 3, 4}, 6)
      .Bytes({1, 1, 1, 1});       // repeat marker: copies the pixel before it once
  int result = -5;
  auto out = Decode(bytes, 8, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 8), Pixels({{2, 2, 200, 5}, {1, 2, 3, 4}}));
  // Pixel 7 is the copy made by the marker. Its blue is 3, as in the pixel before, whereas a
  // marker stored literally would leave 1.
  EXPECT_EQ(out[28], 1);
  EXPECT_EQ(out[30], 3);
}

TEST(ReadRgbeScanline, SecondByteOtherThanTwoMeansAnOrdinaryPixel) {
  HdrBytes bytes;
  // One pixel plus seven copies fills the width of 8 exactly.
  bytes.Bytes({2, 9, 8, 7}).Bytes({1, 1, 1, 7});  // the marker repeats (2, 9, 8, 7) seven times
  int result = -5;
  auto out = Decode(bytes, 8, result);
  ASSERT_EQ(result, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i + 1], 9) << i;
}

TEST(ReadOldRgbeScanline, ConsecutiveMarkersGrowTheCount) {
  // One pixel, one copy, 512 copies and a final pixel make 515.
  const int length = 1 + 1 + 2 * 256 + 1;
  HdrBytes bytes;
  bytes.Bytes({40, 41, 42, 140})  // pixel
      .Bytes({1, 1, 1, 1})        // repeat 1
      .Bytes({1, 1, 1, 2})        // then 2 x 256 more: 513 copies in all
      .Bytes({7, 7, 7, 7});       // an ordinary pixel resets the shift
  ByteStream stream;
  OpenOver(stream, bytes);
  std::vector<unsigned char> out(4 * length);
  ASSERT_EQ(ReadOldRgbeScanline(out.data(), length, stream), 0);
  // Index 0 is the original pixel and 1 to 513 are its copies, so the final pixel lands at 514.
  for (int i = 0; i <= 513; ++i) ASSERT_EQ(out[4 * i + 2], 42) << i;
  EXPECT_EQ(out[4 * 514], 7);
}

TEST(ReadOldRgbeScanline, Failures) {
  struct Case {
    const char* what;
    int length;
    HdrBytes bytes;
  };
  std::vector<Case> cases(5);
  cases[0] = {"marker with no pixel before it", 4, {}};
  cases[0].bytes.Bytes({1, 1, 1, 3});
  cases[1] = {"count larger than what remains", 4, {}};
  // The marker asks for 4 copies when only 3 of the 4 pixels remain.
  cases[1].bytes.Bytes({5, 5, 5, 5}).Bytes({1, 1, 1, 4});
  cases[2] = {"end of file inside a pixel", 2, {}};
  cases[2].bytes.Bytes({5, 5, 5, 5}).Bytes({6, 6});
  cases[3] = {"end of file before the scanline is full", 3, {}};
  cases[3].bytes.Bytes({5, 5, 5, 5});
  cases[4] = {"markers stacked beyond 32 bits", 300, {}};
  // Each marker in a row shifts the next count by 8 more bits. After four zero markers the fifth
  // would mean 1 << 32 copies, a shift a 32-bit int cannot take, so the reader has to reject it
  // first.
  cases[4].bytes.Bytes({5, 5, 5, 5}).Repeat({1, 1, 1, 0}, 4).Bytes({1, 1, 1, 1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteStream stream;
    OpenOver(stream, c.bytes);
    std::vector<unsigned char> out(4 * c.length);
    EXPECT_EQ(ReadOldRgbeScanline(out.data(), c.length, stream), -1);
  }
}

TEST(ReadOldRgbeScanline, ZeroCountMarkersStillShift) {
  // A zero marker copies nothing, but the next marker counts in units of 256.
  HdrBytes bytes;
  // The zero marker adds no pixels but raises the shift to 8, so the next one means 1 << 8 = 256
  // copies, and 1 + 256 fills the width of 257.
  bytes.Bytes({5, 5, 5, 5}).Bytes({1, 1, 1, 0}).Bytes({1, 1, 1, 1});
  ByteStream stream;
  OpenOver(stream, bytes);
  std::vector<unsigned char> out(4 * 257);
  EXPECT_EQ(ReadOldRgbeScanline(out.data(), 257, stream), 0);
  EXPECT_EQ(out[4 * 256 + 3], 5);
}

TEST(GetScratchBuffer, GrowsAndNeverShrinks) {
  unsigned char* small = GetScratchBuffer(16);
  ASSERT_NE(small, nullptr);
  unsigned char* big = GetScratchBuffer(1 << 20);
  ASSERT_NE(big, nullptr);
  big[(1 << 20) - 1] = 1;  // the whole size is usable (checked by the sanitizer build)
  // A smaller request returns the same block, so callers share one buffer and a later call hands
  // out memory an earlier caller may still be using. After a larger request, earlier pointers
  // should be considered stale; the test no longer touches small once big exists.
  EXPECT_EQ(GetScratchBuffer(8), big);
}

}  // namespace
