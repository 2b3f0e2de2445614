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

// arg1 = TEXTURE (0.55 0.3 0.9 0.45), arg2 = DIFFUSE (0.2 0.4 0.6 0.8), the
// same operation on colour and alpha.
TEST(TextureStages, EveryOperation) {
  struct Case {
    DWORD op;
    const char* name;
    float expected[4];
  };
  const Case cases[] = {
      {D3DTOP_SELECTARG1, "SELECTARG1", {0.55f, 0.3f, 0.9f, 0.45f}},
      {D3DTOP_SELECTARG2, "SELECTARG2", {0.2f, 0.4f, 0.6f, 0.8f}},
      {D3DTOP_MODULATE, "MODULATE", {0.11f, 0.12f, 0.54f, 0.36f}},
      {D3DTOP_MODULATE2X, "MODULATE2X", {0.22f, 0.24f, 1.0f, 0.72f}},     // 1.08 clamped
      {D3DTOP_MODULATE4X, "MODULATE4X", {0.44f, 0.48f, 1.0f, 1.0f}},      // 2.16, 1.44 clamped
      {D3DTOP_ADD, "ADD", {0.75f, 0.7f, 1.0f, 1.0f}},                     // 1.5, 1.25 clamped
      {D3DTOP_ADDSIGNED, "ADDSIGNED", {0.25f, 0.2f, 1.0f, 0.75f}},
      {D3DTOP_ADDSIGNED2X, "ADDSIGNED2X", {0.5f, 0.4f, 1.0f, 1.0f}},      // 2.0, 1.5 clamped
      {D3DTOP_SUBTRACT, "SUBTRACT", {0.35f, 0.0f, 0.3f, 0.0f}},           // -0.1, -0.35 clamped
      {D3DTOP_ADDSMOOTH, "ADDSMOOTH", {0.64f, 0.58f, 0.96f, 0.89f}},      // a1 + a2 - a1 a2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectColour(Stages({{c.op, D3DTA_TEXTURE, D3DTA_DIFFUSE, c.op, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0}}),
                 c.expected);
  }
}

// Each source and modifier through SELECTARG1 on colour and alpha.
TEST(TextureStages, EveryArgumentSourceAndModifier) {
  struct Case {
    DWORD arg;
    const char* name;
    float expected[4];
  };
  const Case cases[] = {
      {D3DTA_DIFFUSE, "DIFFUSE", {0.2f, 0.4f, 0.6f, 0.8f}},
      {D3DTA_CURRENT, "CURRENT on stage 0 (the diffuse colour)", {0.2f, 0.4f, 0.6f, 0.8f}},
      {D3DTA_TEXTURE, "TEXTURE", {0.55f, 0.3f, 0.9f, 0.45f}},
      {D3DTA_TFACTOR, "TFACTOR", {0.25f, 0.75f, 0.5f, 0.6f}},
      {D3DTA_SPECULAR, "SPECULAR", {0.7f, 0.1f, 0.35f, 0.9f}},
      {D3DTA_SPECULAR | D3DTA_COMPLEMENT, "SPECULAR | COMPLEMENT", {0.3f, 0.9f, 0.65f, 0.1f}},
      {D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, "TEXTURE | ALPHAREPLICATE", {0.45f, 0.45f, 0.45f, 0.45f}},
      {D3DTA_TFACTOR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, "TFACTOR | COMPLEMENT | ALPHAREPLICATE",
       {0.4f, 0.4f, 0.4f, 0.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectColour(Stages({{D3DTOP_SELECTARG1, c.arg, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, c.arg, D3DTA_DIFFUSE, 0}}),
                 c.expected);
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
