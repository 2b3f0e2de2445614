// Recognition of the exposure program and the layer factor read back from the
// texture factor. The viewer's own set-up on a device, and the pictures it
// shows, are held by tests/render/exposure_stages_test.cpp.
#include "platform/d3d/exposure_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/d3d/exposure_program.h"

namespace {

using d3dsoft::kExposureLadder;
using d3dsoft::kExposureStages;

TEST(ExposurePattern, LayerFactorIsRecoveredFromTheArgumentAndTheGrey) {
  struct Case {
    float a;
    int grey;
    float factor;
  };
  // Where the grey alone cannot decide, the argument does. Grey 7 means factor 1 at 0.0625 but
  // 0.0625 at 0.0624, although 0.0624 × 127.5 = 7.96 truncates to 7 as well. Zero and NaN also
  // give the smaller factor, and a grey held at 255 gives 1.
  const Case cases[] = {{0.0625f, 7, 1.0f},   {0.5f, 3, 0.0625f},    {1.0f, 127, 1.0f},
                        {0.0f, 0, 0.0625f},   {0.0624f, 7, 0.0625f}, {0.3f, 38, 1.0f},
                        {0.3f, 2, 0.0625f},   {2.0f, 255, 1.0f},     {3.0f, 255, 1.0f},
                        {1.0e9f, 255, 1.0f},  {3.0f, 23, 0.0625f},   {std::nanf(""), 0, 0.0625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " grey " << c.grey);
    EXPECT_EQ(d3dsoft::ExposureLayerFactor(c.a, c.grey), c.factor);
  }
}

TEST(ExposurePattern, TextureFactorGreyTruncatesInSinglePrecisionAndStaysInRange) {
  // 127.5 is cut to 127; rounding would give 128.
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, 1.0f), 127u);
  EXPECT_EQ(d3dsoft::TextureFactorGrey(0.0625f, 16.0f * 0.0625f), 7u);
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, 0.3f), 38u);  // 38.25
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, 0.0f), 0u);
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, -1.0f), 0u);
  // NaN fails every ordered comparison, so a clamp has to be written to send it to 0 before the
  // conversion to an integer.
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, std::numeric_limits<float>::quiet_NaN()), 0u);
  // 4 × 127.5 = 510 is held at 255, which keeps the value within one byte.
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, 4.0f), 255u);
  EXPECT_EQ(d3dsoft::TextureFactorGrey(1.0f, std::numeric_limits<float>::infinity()), 255u);
}

// The stage states of the program with stage 1 on ladder row `row`.
void FillProgram(DWORD (*stages)[D3DTSS_COUNT], int row) {
  // Only the colour operation and first colour argument of stage 1 come from the ladder; its other
  // four states come from the table, as for the other stages. States outside these six are not
  // written, so callers zero the array first.
  for (int s = 0; s < 8; ++s) {
    const d3dsoft::ExposureStage& t = kExposureStages[s];
    stages[s][D3DTSS_COLOROP] = s == 1 ? kExposureLadder[row].colorOp : t.colorOp;
    stages[s][D3DTSS_COLORARG1] = s == 1 ? kExposureLadder[row].colorArg1 : t.colorArg1;
    stages[s][D3DTSS_COLORARG2] = t.colorArg2;
    stages[s][D3DTSS_ALPHAOP] = t.alphaOp;
    stages[s][D3DTSS_ALPHAARG1] = t.alphaArg1;
    stages[s][D3DTSS_ALPHAARG2] = t.alphaArg2;
  }
}

TEST(ExposurePattern, EachLadderRowGivesItsArgumentAndTheFactorBytes) {
  // Each row halves the argument of the row before.
  const float perColor[4] = {1.0f, 0.5f, 0.25f, 0.125f};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    DWORD stages[8][D3DTSS_COUNT] = {};
    FillProgram(stages, row);
    // The four bytes differ, so a swapped channel would be caught: alpha 0x80, then red 0x07,
    // green 0x17 and blue 0x27.
    const d3dsoft::ExposurePattern pattern = d3dsoft::DetectExposurePattern(stages, 0x80071727);
    EXPECT_TRUE(pattern.active);
    EXPECT_EQ(pattern.argumentPerColor, perColor[row]);
    EXPECT_EQ(pattern.grey[0], 0x07);
    EXPECT_EQ(pattern.grey[1], 0x17);
    EXPECT_EQ(pattern.grey[2], 0x27);
    EXPECT_EQ(pattern.alpha, 128.0f / 255.0f);
  }
}

// Every operation and argument state of every stage takes part: one changed
// value anywhere, or stage 1 off the ladder, gives standard semantics.
TEST(ExposurePattern, DetectionNeedsEveryStageAsTabledAndAKnownLadderRow) {
  const D3DTEXTURESTAGESTATETYPE fields[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                              D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  DWORD stages[8][D3DTSS_COUNT] = {};
  FillProgram(stages, 0);
  // Without a recognised starting point the refusals below would pass for the wrong reason.
  ASSERT_TRUE(d3dsoft::DetectExposurePattern(stages, 0).active);
  for (int s = 0; s < 8; ++s) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "stage " << s << " field " << k);
      const DWORD saved = stages[s][fields[k]];
      // Flipping one bit always changes the value, whatever the table holds there.
      stages[s][fields[k]] = saved ^ 0x10;
      EXPECT_FALSE(d3dsoft::DetectExposurePattern(stages, 0).active);
      // Put back so that the next round again differs from the program in a single state.
      stages[s][fields[k]] = saved;
    }
  }
  // Operation and argument of two different rows.
  stages[1][D3DTSS_COLOROP] = D3DTOP_MODULATE4X;
  // Stage 1 alone is altered here, so the refusal comes from the pair: operation and argument must
  // belong to the same row.
  stages[1][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
  EXPECT_FALSE(d3dsoft::DetectExposurePattern(stages, 0).active);
  stages[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  stages[1][D3DTSS_COLORARG1] = d3dsoft::kTfactorComplement;
  EXPECT_FALSE(d3dsoft::DetectExposurePattern(stages, 0).active);
}

}  // namespace
