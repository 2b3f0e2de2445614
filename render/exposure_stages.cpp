// Exposure texture stages. Held by tests/render/exposure_stages_test.cpp.
#include "render/exposure_stages.h"

#include <cmath>

#include "render/filter_settings.h"

namespace {

constexpr DWORD kTfactorComplement = D3DTA_TFACTOR | D3DTA_COMPLEMENT;  // 0x13
constexpr DWORD kFromLadder = 0xFFFFFFFF;  // stage 1's operation and argument

struct StageRow {
  DWORD colorOp, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg1, alphaArg2;
  DWORD texCoordIndex;
  bool userFilters;  // g_texFilter / g_mipFilter, else point / point / none
};

// The pattern is reproduced as it stands; the device gives it its meaning.
constexpr StageRow kStages[8] = {
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true},
    {kFromLadder, kFromLadder, D3DTA_TFACTOR, D3DTOP_ADD, kTfactorComplement, D3DTA_TFACTOR, 0, false},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR, 2, true},
    {D3DTOP_SELECTARG1, kTfactorComplement, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, 3,
     false},
    {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, 4, false},
    {D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_ADD, kTfactorComplement, D3DTA_TFACTOR, 5, false},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR, 6, false},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, 7, false},
};

void SetStage(IDirect3DDevice7* device, DWORD stage, IDirectDrawSurface7* texture, const StageRow& row,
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
  if (a >= 0.5f) return {D3DTOP_MODULATE4X, kTfactorComplement, a};
  if (a >= 0.25f) return {D3DTOP_MODULATE2X, kTfactorComplement, 2.0f * a};
  if (a >= 0.125f) return {D3DTOP_ADD, kTfactorComplement, 4.0f * a};
  return {D3DTOP_ADD, D3DTA_TFACTOR, std::isnan(a) ? 0.0f : 8.0f * a};
}

DWORD TextureFactorGrey(float factor, float exposure) {
  const float product = factor * 0.5f * exposure;
  const float scaled = 255.0f * product;
  if (!(scaled > 0.0f)) return 0;  // negative or NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<DWORD>(scaled);  // truncation toward zero
}

void SetupExposureStages(IDirect3DDevice7* device, float exposure, float factor,
                         IDirectDrawSurface7* stage1Texture, IDirectDrawSurface7* stage0Texture,
                         BOOL depthTest) {
  const ExposureLadderStep ladder = ExposureLadder(exposure);
  const DWORD grey = TextureFactorGrey(factor, exposure);

  for (DWORD stage = 0; stage < 8; ++stage) {
    IDirectDrawSurface7* texture = stage == 0 ? stage0Texture : stage == 1 ? stage1Texture : nullptr;
    SetStage(device, stage, texture, kStages[stage], ladder);
  }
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
  material.ambient = Grey(ladder.residual, 1.0f);
  material.specular = Grey(0.0f, 0.0f);
  material.emissive = Grey(0.0f, 0.0f);
  material.power = 0.0f;
  device->SetMaterial(&material);
  device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, depthTest != 0 ? 1 : 0);
}

void SetupLayerPair(IDirect3DDevice7* device, float e, IDirectDrawSurface7* const layers[3], BOOL depthTest) {
  if (e >= 0.0625f) {
    SetupExposureStages(device, e, 1.0f, layers[0], layers[1], depthTest);
  } else {
    SetupExposureStages(device, 16.0f * e, 0.0625f, layers[0], layers[2], depthTest);
  }
}
