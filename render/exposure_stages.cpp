// Exposure texture stages. Held by tests/render/exposure_stages_test.cpp.
#include "render/exposure_stages.h"

#include <cmath>

#include "platform/d3d/exposure_program.h"
#include "render/filter_settings.h"

namespace {

using d3dsoft::ExposureStage;
using d3dsoft::kFromLadder;

// Programs the device's eight texture stages and its lighting so that one draw shows a pair of
// layers at a given exposure. SetupLayerPair picks the pair and rescales the exposure,
// SetupExposureStages looks up the ladder step for it, and SetStage writes one table row per
// stage, taking fields marked kFromLadder from that step. The filter globals are read on every
// call, so a changed choice takes effect at the next set-up.
void SetStage(IDirect3DDevice7* device, DWORD stage, IDirectDrawSurface7* texture, const ExposureStage& row,
              const ExposureLadderStep& ladder) {
  const DWORD magMin = row.userFilters ? static_cast<DWORD>(g_texFilter) : D3DTFG_POINT;
  const DWORD mip = row.userFilters ? static_cast<DWORD>(g_mipFilter) : D3DTFP_NONE;
  device->SetTexture(stage, texture);
  device->SetTextureStageState(stage, D3DTSS_COLOROP, row.colorOp == kFromLadder ? ladder.colorOp : row.colorOp);
  device->SetTextureStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, row.texCoordIndex);
  device->SetTextureStageState(stage, D3DTSS_MAGFILTER, magMin);
  device->SetTextureStageState(stage, D3DTSS_MINFILTER, magMin);
  device->SetTextureStageState(stage, D3DTSS_MIPFILTER, mip);
  device->SetTextureStageState(stage, D3DTSS_COLORARG1,
                               row.colorArg1 == kFromLadder ? ladder.colorArg1 : row.colorArg1);
  device->SetTextureStageState(stage, D3DTSS_COLORARG2, row.colorArg2);
  device->SetTextureStageState(stage, D3DTSS_ALPHAOP, row.alphaOp);
  device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, row.alphaArg1);
  device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, row.alphaArg2);
}

D3DCOLORVALUE Grey(float level, float alpha) { return {level, level, level, alpha}; }

}  // namespace

ExposureLadderStep ExposureLadder(float a) {
  const d3dsoft::ExposureLadderRow& row = d3dsoft::ExposureLadderRowFor(a);
  // The operation and argument are fixed for a whole row; within a row only the residual follows
  // a.
  return {row.colorOp, row.colorArg1, std::isnan(a) ? 0.0f : row.residualScale * a};
}

// Overwrites the texture coordinate index of all eight stages and the depth test, so a caller that
// wants generated coordinates or its own depth state must set them after this call, as the teapot
// drawing does.
void SetupExposureStages(IDirect3DDevice7* device, float exposure, float factor,
                         IDirectDrawSurface7* stage1Texture, IDirectDrawSurface7* stage0Texture,
                         BOOL depthTest) {
  const ExposureLadderStep ladder = ExposureLadder(exposure);
  const DWORD grey = d3dsoft::TextureFactorGrey(factor, exposure);

  for (DWORD stage = 0; stage < 8; ++stage) {
    // The parameters name stage 1's texture first. Stages 2 to 7 get no texture, which also
    // unbinds whatever an earlier draw left there.
    IDirectDrawSurface7* texture = stage == 0 ? stage0Texture : stage == 1 ? stage1Texture : nullptr;
    SetStage(device, stage, texture, d3dsoft::kExposureStages[stage], ladder);
  }
  // Opaque alpha with the same grey in red, green and blue: 0x80 gives 0xFF808080. A grey above
  // 0xFF would spill into the next channel.
  device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF000000u | grey << 16 | grey << 8 | grey);

  // Lighting with a black diffuse material and an ambient of r makes every
  // vertex colour (r, r, r), whatever the normals.
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = Grey(1.0f, 1.0f);
  light.dcvSpecular = Grey(1.0f, 1.0f);
  light.dcvAmbient = Grey(1.0f, 1.0f);
  light.dvPosition = {0.0f, 0.0f, 0.0f};
  light.dvDirection = {1.0f, 1.0f, 1.0f};
  light.dvRange = D3DLIGHT_RANGE_MAX;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);

  D3DMATERIAL7 material{};
  material.diffuse = Grey(0.0f, 0.0f);
  // The light's ambient is 1, so the product with the material's ambient is the residual itself.
  material.ambient = Grey(ladder.residual, 1.0f);
  material.specular = Grey(0.0f, 0.0f);
  material.emissive = Grey(0.0f, 0.0f);
  material.power = 0.0f;
  device->SetMaterial(&material);
  // Takes the ambient colour from the material; a colour stored in the vertices could otherwise
  // replace the residual.
  device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, depthTest != 0 ? 1 : 0);
}

void SetupLayerPair(IDirect3DDevice7* device, float e, IDirectDrawSurface7* const layers[3], BOOL depthTest) {
  if (e >= 0.0625f) {
    SetupExposureStages(device, e, 1.0f, layers[0], layers[1], depthTest);
  } else {
    // The two factors cancel, 16 · 0.0625 = 1, so the overall exposure stays e: 0.03125 is sent as
    // exposure 0.5 with factor 0.0625. A NaN fails the comparison above and also lands here.
    SetupExposureStages(device, 16.0f * e, 0.0625f, layers[0], layers[2], depthTest);
  }
}
