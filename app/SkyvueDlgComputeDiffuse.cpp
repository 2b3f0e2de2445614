// File > "Compute Diffusemap from Environment": the diffuse layers from the
// irradiance of the loaded environment, scaled and tinted exactly as a loaded
// diffuse map would be. Beyond the original program, whose diffuse maps had to
// be made elsewhere. Held by tests/app/SkyvueDlgCubemap_test.cpp.
#include "app/SkyvueDlg.h"
#include "app/environment_conversion.h"
#include "app/resource.h"
#include "image/cube_layers.h"
#include "image/environment_globals.h"
#include "image/irradiance.h"
#include "image/layer_quantize.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, ComputeDiffuse)
  ON_COMMAND(ID_FILE_COMPUTE_DIFFUSEMAP, &CSkyvueDlg::OnComputeDiffusemap)
END_MESSAGE_MAP_SECTION()

namespace {

// Irradiance varies slowly: small faces hold it, and keep the computation quick.
constexpr int kDiffuseFaceSize = 64;

}  // namespace

void CSkyvueDlg::OnComputeDiffusemap() {
  InvalidateFrameCache();
  if (!g_environmentImage.m_rows) {
    MessageBox("No environment map is loaded: load one first, the diffuse map is computed from it.");
    return;
  }
  // The environment image is already on its own normalised scale, so the
  // irradiance computed from it needs only the tint: the same as loading the
  // irradiance of the original file, which would be scaled by m_envScale.
  FloatImage diffuse;
  if (!ComputeIrradianceCross(g_environmentImage, kDiffuseFaceSize, diffuse, 0,
                              kDiffuseSunThreshold * LayerMaxValue)) {
    MessageBox("Cannot compute the diffuse map of this environment.");
    return;
  }
  ReleaseLayerSet(g_diffuseLayers, true);
  if (!CreateLayerTextures(g_diffuseLayers, kDiffuseFaceSize, kDiffuseFaceSize)) return;
  TintDiffuseMap(diffuse, 1.0f, m_diffuseColor.x, m_diffuseColor.y, m_diffuseColor.z);
  const CubeLayersResult result = EncodeCubeLayers(diffuse, kDiffuseFaceSize, kDiffuseFaceSize, g_diffuseLayers);
  if (result == CubeLayersResult::OutOfMemory) ReleaseLayerSet(g_diffuseLayers, true);
  if (result != CubeLayersResult::Ok) MessageBox(CubeLayersMessage(result));
}
