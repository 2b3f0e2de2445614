// Per-draw state derivation (see derived_state.h).
#include "platform/d3d/derived_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/pipeline_math.h"

namespace d3dsoft {
namespace {

// Turns raw render and stage settings into the values one draw works from. DeriveState composes
// the matrices, settles the material colour sources and lights, and then walks the texture stages,
// calling DeriveUnit for those that sample a bound texture. The exposure pattern has to be
// detected before that walk, because it can make the first two stages bind textures their
// arguments do not mention. Lights, stages and units are packed into fixed arrays, and entries
// beyond their counts are not reset, so the counts must be respected.
D3DCOLORVALUE ColorFromD3DColor(DWORD c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

// The mask drops modifier bits, so a complemented texture argument still counts as reading the
// texture.
bool ReadsTexture(DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

void DeriveLights(const DeviceState& state, DerivedState& out) {
  out.lightCount = 0;
  for (const LightSlot& slot : state.lights) {
    if (!slot.enabled || out.lightCount == 8) continue;  // eight active lights, as the interface allows
    const D3DLIGHT7& l = slot.light;
    // Enabled lights are packed without gaps: if only slots 0 and 5 are on, they become entries 0
    // and 1.
    DirectionalTerm& t = out.lights[out.lightCount++];
    t.type = l.dltType;
    t.diffuse = l.dcvDiffuse;
    t.specular = l.dcvSpecular;
    t.ambient = l.dcvAmbient;
    const D3DVECTOR dir =
        Normalized(TransformDirection(state.view, l.dvDirection.x, l.dvDirection.y, l.dvDirection.z));
    t.direction = dir;
    // The light's direction points away from its source, so it is negated to get the vector
    // towards the light.
    t.toLight = {-dir.x, -dir.y, -dir.z};
    const Vec4f p = TransformPoint(state.view, l.dvPosition.x, l.dvPosition.y, l.dvPosition.z);
    t.position = {p.x, p.y, p.z};
    t.range = l.dvRange;
    t.falloff = l.dvFalloff;
    t.att0 = l.dvAttenuation0;
    t.att1 = l.dvAttenuation1;
    t.att2 = l.dvAttenuation2;
    // Theta and phi are full cone angles, hence the halving; storing cosines lets a spot test
    // compare against a dot product.
    t.cosHalfTheta = std::cos(0.5f * l.dvTheta);
    t.cosHalfPhi = std::cos(0.5f * l.dvPhi);
  }
}

void DeriveUnit(const DeviceState& state, int stage, SoftSurface* texture, TextureUnit& unit) {
  const DWORD* s = state.stage[stage];
  // Levels are gathered from the root, whichever surface of the texture is bound.
  SoftSurface* root = texture->Root();
  unit.cube = root->IsCube();
  unit.levelCount = root->LevelCount();
  for (int face = 0; face < (unit.cube ? kCubeFaceCount : 1); ++face) {
    SoftSurface* level = unit.cube ? root->Face(face) : root;
    // The null test ends a face early if its chain is shorter than the root's level count.
    for (int i = 0; i < unit.levelCount && level != nullptr; ++i, level = level->NextLevel()) {
      // The texel pointers are borrowed and no reference is taken here, so the texture must
      // outlive the use of this unit.
      unit.level[face][i] = {level->Texels(), level->Width(), level->Height(), level->PitchTexels()};
      unit.faceTexels[i][face] = level->Texels();
    }
  }
  unit.addressU = s[D3DTSS_ADDRESSU];
  unit.addressV = s[D3DTSS_ADDRESSV];
  unit.magFilter = s[D3DTSS_MAGFILTER];
  unit.minFilter = s[D3DTSS_MINFILTER];
  unit.mipFilter = s[D3DTSS_MIPFILTER];
  // Capped at the last existing level: a setting of 5 on a texture with three levels becomes 2.
  unit.maxMipLevel = std::min<int>(static_cast<int>(s[D3DTSS_MAXMIPLEVEL]), unit.levelCount - 1);
  // One state value carries both parts: 0x00020001 selects coordinate set 1 with mode 0x00020000.
  unit.coordSet = static_cast<int>(s[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
  unit.coordMode = s[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
  unit.transformFlags = s[D3DTSS_TEXTURETRANSFORMFLAGS];
  unit.transform = state.texture[stage];
}

}  // namespace

// Tells whether two units would get identical coordinates from every vertex. The matrices are
// compared byte by byte, so 0.0 and -0.0 count as different; that only costs a set of varyings,
// not correctness.
bool SameCoordinates(const TextureUnit& a, const TextureUnit& b) {
  return a.coordSet == b.coordSet && a.coordMode == b.coordMode && a.transformFlags == b.transformFlags &&
         std::memcmp(&a.transform, &b.transform, sizeof(D3DMATRIX)) == 0;
}

// True when both units have the same kind and level layout, so a texel offset found for one also
// fits the other. Face 0 stands for all faces, and address modes matter only for flat textures.
bool SameLevelSizes(const TextureUnit& a, const TextureUnit& b) {
  if (a.cube != b.cube || a.levelCount != b.levelCount) return false;
  if (!a.cube && (a.addressU != b.addressU || a.addressV != b.addressV)) return false;
  for (int level = 0; level < a.levelCount; ++level) {
    const MipLevel& x = a.level[0][level];
    const MipLevel& y = b.level[0][level];
    if (x.width != y.width || x.height != y.height || x.pitch != y.pitch) return false;
  }
  return true;
}

void DeriveState(const DeviceState& state, const FvfLayout& layout, bool hasDepthBuffer, DerivedState& out) {
  const DWORD* r = state.render;
  out.layout = layout;
  out.worldView = MultiplyMatrices(state.world, state.view);
  // With row vectors the left factor applies first, so the order is world, view, projection.
  out.worldViewProjection = MultiplyMatrices(out.worldView, state.projection);
  out.normalMatrix = NormalMatrix(out.worldView);

  // Vertices without normals are left unlit even when lighting is switched on.
  out.lighting = r[D3DRENDERSTATE_LIGHTING] != FALSE && layout.normalOffset >= 0;
  out.specularEnable = r[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
  out.localViewer = r[D3DRENDERSTATE_LOCALVIEWER] != FALSE;
  out.normalizeNormals = r[D3DRENDERSTATE_NORMALIZENORMALS] != FALSE;
  out.globalAmbient = ColorFromD3DColor(r[D3DRENDERSTATE_AMBIENT]);
  // Vertex colours feed the material only when the vertex has them.
  auto source = [&](DWORD value) {
    if (r[D3DRENDERSTATE_COLORVERTEX] == FALSE) return D3DMCS_MATERIAL;
    if (value == D3DMCS_COLOR1 && layout.diffuseOffset >= 0) return D3DMCS_COLOR1;
    if (value == D3DMCS_COLOR2 && layout.specularOffset >= 0) return D3DMCS_COLOR2;
    return D3DMCS_MATERIAL;
  };
  out.diffuseSource = source(r[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE]);
  out.ambientSource = source(r[D3DRENDERSTATE_AMBIENTMATERIALSOURCE]);
  out.specularSource = source(r[D3DRENDERSTATE_SPECULARMATERIALSOURCE]);
  out.emissiveSource = source(r[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE]);
  out.material = state.material;
  DeriveLights(state, out);

  const DWORD tf = r[D3DRENDERSTATE_TEXTUREFACTOR];
  out.exposure = DetectExposurePattern(state.stage, tf);

  // The stage chain ends at the first disabled colour operation.
  out.stageCount = 0;
  out.unitCount = 0;
  // Texture coordinates start after the seven colour and specular varyings.
  out.varyingCount = kFirstTexVarying;
  out.needNormals = out.lighting;
  for (int s = 0; s < kStageCount; ++s) {
    const DWORD* st = state.stage[s];
    if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageOp& op = out.stages[out.stageCount++];
    // The unit stays -1 unless a texture is bound below, so a stage that names a missing texture
    // takes up no unit.
    op = {st[D3DTSS_COLOROP],
          st[D3DTSS_COLORARG1],
          st[D3DTSS_COLORARG2],
          st[D3DTSS_ALPHAOP],
          st[D3DTSS_ALPHAARG1],
          st[D3DTSS_ALPHAARG2],
          -1};
    // Alpha arguments count only while the alpha operation is enabled; colour arguments count
    // whichever operation uses them.
    const bool usesTexture =
        ReadsTexture(op.colorArg1) || ReadsTexture(op.colorArg2) ||
        (op.alphaOp != D3DTOP_DISABLE && (ReadsTexture(op.alphaArg1) || ReadsTexture(op.alphaArg2)));
    // The exposure pattern reads the layers bound to stages 0 and 1 whatever
    // their arguments say.
    const bool patternLayer = out.exposure.active && s < 2;
    if ((usesTexture || patternLayer) && state.textures[s] != nullptr) {
      // Filled in place in the next free slot. The slot is claimed only by the increment at the
      // end, so the search below compares against earlier units and never against this one.
      TextureUnit& unit = out.units[out.unitCount];
      DeriveUnit(state, s, state.textures[s], unit);
      // Units fed the same coordinates (the exposure pattern's two layers)
      // share one set of varyings.
      unit.varying = out.varyingCount;
      unit.sharedVarying = false;
      for (int earlier = 0; earlier < out.unitCount; ++earlier) {
        if (SameCoordinates(out.units[earlier], unit)) {
          unit.varying = out.units[earlier].varying;
          unit.sharedVarying = true;
          break;
        }
      }
      // Only a new coordinate set takes three more varyings: two units sharing one set end at 10,
      // two separate ones at 13.
      if (!unit.sharedVarying) out.varyingCount += 3;
      // The other generated coordinates depend on the normal, so normals are needed even with
      // lighting off.
      if (unit.coordMode != D3DTSS_TCI_PASSTHRU && unit.coordMode != D3DTSS_TCI_CAMERASPACEPOSITION) {
        out.needNormals = true;
      }
      op.unit = out.unitCount++;
    }
  }
  const D3DCOLORVALUE tfc = ColorFromD3DColor(tf);
  out.textureFactor[0] = tfc.r;
  out.textureFactor[1] = tfc.g;
  out.textureFactor[2] = tfc.b;
  out.textureFactor[3] = tfc.a;

  out.depthTest = hasDepthBuffer && r[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
  // Switching the depth test off also stops depth writes, whatever ZWRITEENABLE says.
  out.depthWrite = hasDepthBuffer && out.depthTest && r[D3DRENDERSTATE_ZWRITEENABLE] != FALSE;
  out.depthFunc = r[D3DRENDERSTATE_ZFUNC];
  // Capped at 16 steps, so the largest offset is 16 / 262144, about 0.00006.
  out.depthBias = static_cast<float>(std::min<DWORD>(r[D3DRENDERSTATE_ZBIAS], 16)) * kDepthBiasStep;
  out.blend = r[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
  out.srcBlend = r[D3DRENDERSTATE_SRCBLEND];
  out.destBlend = r[D3DRENDERSTATE_DESTBLEND];
  out.alphaTest = r[D3DRENDERSTATE_ALPHATESTENABLE] != FALSE;
  out.alphaFunc = r[D3DRENDERSTATE_ALPHAFUNC];
  // Only the low byte counts, scaled to match float alpha: 0x80 becomes 128 / 255, about 0.502.
  out.alphaRef = static_cast<float>(r[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f;
  out.cullMode = r[D3DRENDERSTATE_CULLMODE];
}

}  // namespace d3dsoft
