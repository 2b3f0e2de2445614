// State derived once per draw from the raw device state, softpipe style:
// composed matrices, lights in camera space, the texture units to sample,
// the stage program, and the depth, blend and cull settings.
//
// Conventions: camera space is the view matrix's output; clip space is
// 0 <= z <= w; colours are floats in [0, 1]. Held by
// tests/platform/d3d/device_test.cpp and
// tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include "platform/d3d/device_state.h"
#include "platform/d3d/exposure_pattern.h"
#include "platform/d3d/fvf_layout.h"
#include "platform/d3d/surface.h"

namespace d3dsoft {

struct MipLevel {
  const uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in texels
};

// One stage that samples a bound texture.
struct TextureUnit {
  bool cube = false;
  int levelCount = 0;
  MipLevel level[kCubeFaceCount][kMaxMipLevels];
  // The same texels by level, then face: all faces of a level share its size.
  const uint32_t* faceTexels[kMaxMipLevels][kCubeFaceCount] = {};
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  DWORD magFilter = D3DTFG_POINT;
  DWORD minFilter = D3DTFN_POINT;
  DWORD mipFilter = D3DTFP_NONE;
  int maxMipLevel = 0;  // the largest (most detailed) level allowed
  // Coordinate generation for this stage.
  int coordSet = 0;          // low word of D3DTSS_TEXCOORDINDEX
  DWORD coordMode = 0;       // high word: D3DTSS_TCI_*
  DWORD transformFlags = 0;  // D3DTTFF_*
  D3DMATRIX transform{};
  int varying = 0;  // first of its three coordinates in the vertex varyings
};

struct StageOp {
  DWORD colorOp, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg1, alphaArg2;
  int unit;  // texture unit sampled by this stage, or -1 when no texture is bound
};

struct DirectionalTerm {
  D3DLIGHTTYPE type;
  D3DCOLORVALUE diffuse, specular, ambient;
  D3DVECTOR toLight;    // camera space, unit; directional lights only
  D3DVECTOR position;   // camera space; point and spot lights
  D3DVECTOR direction;  // camera space, unit; spot lights
  float range, falloff, att0, att1, att2, cosHalfTheta, cosHalfPhi;
};

constexpr int kColorVarying = 0;     // diffuse r, g, b, a
constexpr int kSpecularVarying = 4;  // specular r, g, b
constexpr int kFirstTexVarying = 7;
constexpr int kMaxVaryings = kFirstTexVarying + 3 * kStageCount;

struct DerivedState {
  FvfLayout layout;
  D3DMATRIX worldView{};
  D3DMATRIX worldViewProjection{};
  D3DMATRIX normalMatrix{};
  bool needNormals = false;

  bool lighting = false;
  bool specularEnable = false;
  bool localViewer = true;
  bool normalizeNormals = false;
  D3DCOLORVALUE globalAmbient{};
  DWORD diffuseSource = D3DMCS_MATERIAL, ambientSource = D3DMCS_MATERIAL;
  DWORD specularSource = D3DMCS_MATERIAL, emissiveSource = D3DMCS_MATERIAL;
  D3DMATERIAL7 material{};
  int lightCount = 0;
  DirectionalTerm lights[8];

  int unitCount = 0;
  TextureUnit units[kStageCount];
  int stageCount = 0;  // stages before the first disabled one
  StageOp stages[kStageCount];
  float textureFactor[4] = {};  // r, g, b, a
  ExposurePattern exposure;     // active when the exposure stage pattern is set

  int varyingCount = kFirstTexVarying;

  bool depthTest = false;
  bool depthWrite = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  float depthBias = 0.0f;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  float alphaRef = 0.0f;
  DWORD cullMode = D3DCULL_NONE;
};

// Depth offset per ZBIAS step: large enough to beat interpolation error at
// the same depth, small enough not to move surfaces visibly.
constexpr float kDepthBiasStep = 1.0f / 262144.0f;

void DeriveState(const DeviceState& state, const FvfLayout& layout, bool hasDepthBuffer, DerivedState& out);

}  // namespace d3dsoft
