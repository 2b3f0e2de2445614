// Test doubles and expected call lines for whole frames: a context and a
// teapot shape that write into a CallLogDevice's log, stand-in surfaces and
// vertex buffers, a guard that puts the scene globals back, and the expected
// lines of the pieces a frame is made of (transforms, a layer-pair set-up,
// the monolith).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "image/environment_globals.h"
#include "platform/d3d/d3dx.h"
#include "render/env_view_matrix.h"
#include "render/exposure_stages.h"
#include "render/filter_settings.h"
#include "render/frame_renderer.h"
#include "render/monolith_fresnel.h"
#include "render/scene_meshes.h"
#include "tests/render/call_log_device.h"

// Returns the log device as its D3D device, so calls made through the context and calls made
// directly on the device end up in one list, in the order they happen. The log is held by
// reference and must outlive the context.
class LoggingContext : public ID3DXContext {
 public:
  explicit LoggingContext(CallLogDevice& log) : m_log(log) {}
  // The count is fixed and Release destroys nothing, because the test owns its doubles as members
  // or locals.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  IDirectDraw7* GetDD() override { return nullptr; }
  IDirect3D7* GetD3D() override { return nullptr; }
  IDirect3DDevice7* GetD3DDevice() override { return &m_log; }
  IDirectDrawSurface7* GetPrimary() override { return nullptr; }
  IDirectDrawSurface7* GetZBuffer() override { return nullptr; }
  // Only Clear records its argument, in decimal: D3DCLEAR_TARGET, which is 1, gives "Clear(1)".
  // For the other three a test can check that they were called and when, not with which values.
  HRESULT SetClearColor(D3DCOLOR) override { return Log("SetClearColor()"); }
  HRESULT SetClearDepth(float) override { return Log("SetClearDepth()"); }
  HRESULT Clear(DWORD flags) override { return Log("Clear(" + std::to_string(flags) + ")"); }
  HRESULT UpdateFrame(DWORD) override { return Log("UpdateFrame()"); }

 private:
  HRESULT Log(std::string text) {
    m_log.calls.push_back(std::move(text));
    return D3D_OK;
  }
  CallLogDevice& m_log;
};

// Logs its given name instead of its address, so the line reads "Draw(specular)" and tells the two
// teapots apart.
class LoggingShape : public ID3DXSimpleShape {
 public:
  LoggingShape(CallLogDevice& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Draw() override {
    m_log.calls.push_back("Draw(" + m_name + ")");
    return D3D_OK;
  }

 private:
  CallLogDevice& m_log;
  std::string m_name;
};

// Serves only through its address. Calls that would reach pixels or a description return E_NOTIMPL
// and leave their out parameters untouched, so drawing code under test must not depend on them.
class StandInSurface : public IDirectDrawSurface7 {
 public:
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetAttachedSurface(DDSCAPS2*, IDirectDrawSurface7**) override { return E_NOTIMPL; }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2*) override { return E_NOTIMPL; }
  HRESULT Lock(RECT*, DDSURFACEDESC2*, DWORD, void*) override { return E_NOTIMPL; }
  HRESULT Unlock(RECT*) override { return E_NOTIMPL; }
  HRESULT GetDC(HDC*) override { return E_NOTIMPL; }
  HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
};

// Like the surface, an identity without storage: Lock gives no memory, and sizes come from the
// IndexedMesh that refers to the buffer.
class StandInVertexBuffer : public IDirect3DVertexBuffer7 {
 public:
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Lock(DWORD, void**, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unlock() override { return E_NOTIMPL; }
  HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC*) override { return E_NOTIMPL; }
};

// Saves every global a frame reads or writes and restores it at the end of
// the test, so tests stay independent of their order.
class SceneGlobalsGuard {
 public:
  // Construct the guard before MockScene, which overwrites several of these globals and does not
  // put them back. Meshes, teapots and layers are saved as plain pointers, so the guard owns none
  // of them.
  SceneGlobalsGuard()
      : m_cube(g_cubeMesh),
        m_grid(g_gridMesh),
        m_specularTeapot(g_specularTeapot),
        m_diffuseTeapot(g_diffuseTeapot),
        m_envView(g_envViewMatrix),
        m_phase(g_exposurePhase),
        m_velocity(g_exposureVelocity),
        m_texFilter(g_texFilter),
        m_mipFilter(g_mipFilter) {
    for (int i = 0; i < kLayerCount; ++i) {
      m_specular[i] = g_specularLayers[i];
      m_diffuse[i] = g_diffuseLayers[i];
    }
    // Exchanged rather than assigned: the test starts with what a default-constructed FloatImage
    // holds. The same swap in the destructor brings the original back and leaves the test's image
    // in the member, to be destroyed with the guard.
    m_environment.Swap(g_environmentImage);
  }
  ~SceneGlobalsGuard() {
    g_cubeMesh = m_cube;
    g_gridMesh = m_grid;
    g_specularTeapot = m_specularTeapot;
    g_diffuseTeapot = m_diffuseTeapot;
    g_envViewMatrix = m_envView;
    g_exposurePhase = m_phase;
    g_exposureVelocity = m_velocity;
    g_texFilter = m_texFilter;
    g_mipFilter = m_mipFilter;
    for (int i = 0; i < kLayerCount; ++i) {
      g_specularLayers[i] = m_specular[i];
      g_diffuseLayers[i] = m_diffuse[i];
    }
    m_environment.Swap(g_environmentImage);
  }
  // A copy would write the saved values back a second time, at a moment of its own.
  SceneGlobalsGuard(const SceneGlobalsGuard&) = delete;
  SceneGlobalsGuard& operator=(const SceneGlobalsGuard&) = delete;

 private:
  IndexedMesh m_cube, m_grid;
  ID3DXSimpleShape* m_specularTeapot;
  ID3DXSimpleShape* m_diffuseTeapot;
  D3DMATRIX m_envView;
  float m_phase, m_velocity;
  int m_texFilter, m_mipFilter;
  IDirectDrawSurface7* m_specular[kLayerCount];
  IDirectDrawSurface7* m_diffuse[kLayerCount];
  FloatImage m_environment;
};

// The mock scene: stand-in meshes, teapots and layer textures, each with its
// own address so the log shows which one was used.
struct MockScene {
  // Declared first, so it is built before and destroyed after the context and shapes that keep a
  // reference to it.
  CallLogDevice device;
  LoggingContext context{device};
  LoggingShape specularTeapot{device, "specular"};
  LoggingShape diffuseTeapot{device, "diffuse"};
  StandInVertexBuffer cubeBuffer, gridBuffer;
  // The sizes match the counts given to the meshes below: 36 is 6 faces of 2 triangles, 1350 is 15
  // x 15 cells of 6 indices. The zeros do no harm, since a logged draw line shows counts and no
  // index values.
  WORD cubeIndices[36] = {};
  WORD gridIndices[1350] = {};
  StandInSurface specular[kLayerCount], diffuse[kLayerCount];

  // Points the globals at members of this object, so they are valid only while the scene lives.
  MockScene() {
    g_cubeMesh = IndexedMesh{&cubeBuffer, 8, cubeIndices, 36};
    g_gridMesh = IndexedMesh{&gridBuffer, 256, gridIndices, 1350};
    g_specularTeapot = &specularTeapot;
    g_diffuseTeapot = &diffuseTeapot;
    for (int i = 0; i < kLayerCount; ++i) {
      g_specularLayers[i] = &specular[i];
      g_diffuseLayers[i] = &diffuse[i];
    }
  }
};

namespace frame_expect {

// Walks the sixteen floats in memory order from _11, row by row, with a comma before the first and
// spaces between the rest. Comparing such lines is only as fine as the digits CallLogDevice::Float
// prints.
inline std::string Transform(int state, const D3DMATRIX& m) {
  std::string text = "SetTransform(" + std::to_string(state);
  for (int i = 0; i < 16; ++i) text += (i == 0 ? ", " : " ") + CallLogDevice::Float((&m._11)[i]);
  return text + ")";
}

// The state is decimal and the value upper-case hex: (7, 1) gives "SetRenderState(7, 0x1)". The
// longest possible line has 39 characters, so 64 cannot truncate it.
inline std::string RenderState(int state, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, "SetRenderState(%d, 0x%X)", state, value);
  return text;
}

// The name is text because the expected lines give some states by name and others by number, such
// as "24". The value is decimal, so 0x30000 appears as 196608.
inline std::string StageState(int stage, const char* name, DWORD value) {
  return "SetTextureStageState(" + std::to_string(stage) + ", " + name + ", " + std::to_string(value) + ")";
}

// The two vectors must be different objects, since inserting a vector's own range into itself is
// undefined.
inline void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// The lines of one layer-pair set-up, itself held by exposure_stages_test.
inline std::vector<std::string> LayerPair(float e, IDirectDrawSurface7* const layers[3], BOOL depthTest) {
  // Runs the real set-up on a private device. Frame tests therefore check where this block stands
  // and which arguments it gets, not what is in it.
  CallLogDevice log;
  SetupLayerPair(&log, e, layers, depthTest);
  return log.calls;
}

// The leading 4 is D3DPT_TRIANGLELIST. For the mock grid the line ends in ", 0, 256, 1350, 0)".
inline std::string DrawVB(const IndexedMesh& mesh) {
  return "DrawIndexedPrimitiveVB(4, " + CallLogDevice::Pointer(mesh.vertexBuffer) + ", 0, " +
         std::to_string(mesh.vertexCount) + ", " + std::to_string(mesh.indexCount) + ", 0)";
}

// D3DXMatrixInverse returns null for a singular matrix. EXPECT is used because ASSERT cannot
// return from a function that yields a value.
inline D3DMATRIX Inverse(const D3DMATRIX& m) {
  D3DMATRIX out;
  EXPECT_NE(D3DXMatrixInverse(&out, nullptr, &m), nullptr);
  return out;
}

// Texture transforms of stages 0 and 1 = inverse of the environment view.
inline std::vector<std::string> EnvironmentTextureTransforms(const D3DMATRIX& envView) {
  const D3DMATRIX t = Inverse(envView);
  return {Transform(16, t), Transform(17, t)};
}

// DrawMonolithFaces for view direction d, written out from the drawing rules.
inline std::vector<std::string> Monolith(const Vec3& d, float rotation, float exposure, bool transparent,
                                         const D3DMATRIX& envView) {
  std::vector<std::string> lines;
  if (transparent) {
    // Source and destination factors are both D3DBLEND_ONE (2), so the slab adds to the picture.
    // The sum does not depend on the order of the faces, which is why depth can be off.
    Append(lines, {RenderState(7, 0), RenderState(14, 0), RenderState(27, 1), RenderState(19, 2),
                   RenderState(20, 2)});
  } else {
    // With D3DBLEND_ZERO (1) as the destination factor and blending off, the slab replaces what
    // lies behind it.
    Append(lines, {RenderState(7, 1), RenderState(14, 1), RenderState(27, 0), RenderState(19, 2),
                   RenderState(20, 1)});
  }
  // The eye sits 5 units out with x and y exchanged and z negated: d = (1, 0, 0) gives (0, 5, 0).
  // A d along z would be parallel to the up vector and leave the view undefined.
  const D3DXVECTOR3 eye{5.0f * d.y, 5.0f * d.x, -5.0f * d.z};
  const D3DXVECTOR3 origin{0, 0, 0}, up{0, 0, 1};
  D3DMATRIX view;
  D3DXMatrixLookAt(&view, &eye, &origin, &up);
  lines.push_back(Transform(2, view));
  Append(lines, EnvironmentTextureTransforms(envView));
  // State 24 is D3DTSS_TEXTURETRANSFORMFLAGS, and 3 makes the transform yield three coordinates.
  Append(lines, {StageState(0, "24", 3), StageState(1, "24", 3)});
  for (int pair = 0; pair < 3; ++pair) {
    // TRUE brings the depth test back for each pair, even after the transparent block has switched
    // it off.
    Append(lines, LayerPair(MonolithReflectance(d, pair, rotation, exposure), g_specularLayers, TRUE));
    // 0x30000 selects the camera-space reflection vector as the texture coordinate, which the
    // transforms of stages 0 and 1 then turn.
    Append(lines, {StageState(0, "TEXCOORDINDEX", 0x30000), StageState(1, "TEXCOORDINDEX", 0x30000)});
    for (int face = 0; face < 2; ++face) {
      // All six faces draw the same grid and differ only in this transform, so it must come before
      // each draw.
      lines.push_back(Transform(1, MonolithFaceTransform(pair, face, rotation)));
      lines.push_back(DrawVB(g_gridMesh));
    }
  }
  return lines;
}

}  // namespace frame_expect

// Compares two call logs line by line, naming the first difference.
inline void ExpectSameCalls(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  // Stopping at the shorter length lets a missing call show up as a text difference first: A B C
  // against A C reports call 1. The size check then catches a log that is merely cut short or too
  // long. A failed ASSERT leaves only this helper, and the calling test goes on.
  const size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(expected[i], actual[i]) << "first difference at call " << i;
  }
  ASSERT_EQ(expected.size(), actual.size());
}
