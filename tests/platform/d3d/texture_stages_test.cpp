// The standard stage arithmetic, one table over every colour operation and
// every argument source and modifier, with expectations worked out by hand
// from the documented Direct3D 7 formulas (results clamped to [0, 1]).
#include "platform/d3d/texture_stages.h"

#include <gtest/gtest.h>

namespace {

using d3dsoft::CombineStages;
using d3dsoft::DerivedState;
using d3dsoft::StageOp;

// Vertex colours, one texel and the texture factor, r g b a.
const float kDiffuse[4] = {0.2f, 0.4f, 0.6f, 0.8f};
const float kSpecular[4] = {0.7f, 0.1f, 0.35f, 0.9f};
const float kTexel[1][4] = {{0.55f, 0.3f, 0.9f, 0.45f}};
const float kFactor[4] = {0.25f, 0.75f, 0.5f, 0.6f};

DerivedState Stages(std::initializer_list<StageOp> ops) {
  DerivedState d;
  for (const StageOp& op : ops) d.stages[d.stageCount++] = op;
  for (int k = 0; k < 4; ++k) d.textureFactor[k] = kFactor[k];
  return d;
}

void ExpectColour(const DerivedState& d, const float (&expected)[4]) {
  float out[4];
  CombineStages(d, kDiffuse, kSpecular, kTexel, out);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], expected[k], 1e-6) << "component " << k;
}

// One stage, the same operation and arguments on colour and alpha. The
// operations take arg1 = TEXTURE (0.55 0.3 0.9 0.45) and arg2 = DIFFUSE
// (0.2 0.4 0.6 0.8); the sources and modifiers go through SELECTARG1.
TEST(TextureStages, EveryOperationSourceAndModifier) {
  struct Case {
    const char* name;
    DWORD op, arg1;
    float expected[4];
  };
  const DWORD t = D3DTA_TEXTURE;
  const DWORD select = D3DTOP_SELECTARG1;
  const Case cases[] = {
      {"SELECTARG1", D3DTOP_SELECTARG1, t, {0.55f, 0.3f, 0.9f, 0.45f}},
      {"SELECTARG2", D3DTOP_SELECTARG2, t, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"MODULATE", D3DTOP_MODULATE, t, {0.11f, 0.12f, 0.54f, 0.36f}},
      {"MODULATE2X", D3DTOP_MODULATE2X, t, {0.22f, 0.24f, 1.0f, 0.72f}},     // 1.08 clamped
      {"MODULATE4X", D3DTOP_MODULATE4X, t, {0.44f, 0.48f, 1.0f, 1.0f}},      // 2.16, 1.44 clamped
      {"ADD", D3DTOP_ADD, t, {0.75f, 0.7f, 1.0f, 1.0f}},                     // 1.5, 1.25 clamped
      {"ADDSIGNED", D3DTOP_ADDSIGNED, t, {0.25f, 0.2f, 1.0f, 0.75f}},
      {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, t, {0.5f, 0.4f, 1.0f, 1.0f}},      // 2.0, 1.5 clamped
      {"SUBTRACT", D3DTOP_SUBTRACT, t, {0.35f, 0.0f, 0.3f, 0.0f}},           // -0.1, -0.35 clamped
      {"ADDSMOOTH", D3DTOP_ADDSMOOTH, t, {0.64f, 0.58f, 0.96f, 0.89f}},      // a1 + a2 - a1 a2
      {"DIFFUSE", select, D3DTA_DIFFUSE, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"CURRENT on stage 0 (the diffuse colour)", select, D3DTA_CURRENT, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"TFACTOR", select, D3DTA_TFACTOR, {0.25f, 0.75f, 0.5f, 0.6f}},
      {"SPECULAR", select, D3DTA_SPECULAR, {0.7f, 0.1f, 0.35f, 0.9f}},
      {"SPECULAR | COMPLEMENT", select, D3DTA_SPECULAR | D3DTA_COMPLEMENT, {0.3f, 0.9f, 0.65f, 0.1f}},
      {"TEXTURE | ALPHAREPLICATE", select, t | D3DTA_ALPHAREPLICATE, {0.45f, 0.45f, 0.45f, 0.45f}},
      {"TFACTOR | COMPLEMENT | ALPHAREPLICATE", select, D3DTA_TFACTOR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE,
       {0.4f, 0.4f, 0.4f, 0.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectColour(Stages({{c.op, c.arg1, D3DTA_DIFFUSE, c.op, c.arg1, D3DTA_DIFFUSE, 0}}), c.expected);
  }
}

TEST(TextureStages, CurrentIsThePreviousStageAndAStageWithoutTextureReadsWhite) {
  // Stage 0 selects the specular colour; stage 1 (no texture) adds TEXTURE
  // (white) complemented, i.e. 0, to CURRENT.
  ExpectColour(Stages({{D3DTOP_SELECTARG1, D3DTA_SPECULAR, 0, D3DTOP_SELECTARG1, D3DTA_SPECULAR, 0, 0},
                       {D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTOP_SUBTRACT,
                        D3DTA_TEXTURE, D3DTA_CURRENT, -1}}),
               {0.7f, 0.1f, 0.35f, 0.1f});  // alpha 1 - 0.9
}

TEST(TextureStages, DisabledAlphaKeepsCurrentAndNoStagesShowsTheDiffuseColour) {
  ExpectColour(Stages({{D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0, D3DTOP_DISABLE, D3DTA_TFACTOR, 0, 0}}),
               {0.25f, 0.75f, 0.5f, 0.8f});
  ExpectColour(Stages({}), {0.2f, 0.4f, 0.6f, 0.8f});
}

}  // namespace
