/*
 * Checks the meshes, teapots and device states that CreateSceneResources leaves behind, using the
 * device and primary surface of the shared render window. That window must be ready before the
 * suite starts, since nothing here opens it. The mesh tests read vertices through a briefly locked
 * buffer and indices from the array kept beside it. The state test expects the device as the
 * set-up left it, so a test that changes states must restore them; the drawing test does so with
 * ScopedStates and by saving three transforms by hand.
 */
#include "render/scene_meshes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/d3d7windowmfc.h"

namespace {

class SceneMeshes : public testing::Test {
 protected:
  // Runs once for the suite. The null check keeps resources that already exist from being created
  // again, and without a ready window it creates nothing, leaving SetUp to fail each test before
  // its body runs.
  static void SetUpTestSuite() {
    if (g_renderWindow.m_ready && g_cubeMesh.vertexBuffer == nullptr) CreateSceneResources();
  }
  void SetUp() override { ASSERT_TRUE(g_renderWindow.m_ready); }

  // The result is a flat float array, and the caller supplies the stride: 6 floats per grid
  // vertex, 9 per cube vertex.
  static const float* Vertices(const IndexedMesh& mesh) {
    void* data = nullptr;
    mesh.vertexBuffer->Lock(DDLOCK_WAIT, &data, nullptr);
    mesh.vertexBuffer->Unlock();  // the buffer lives on; the pointer stays valid
    return static_cast<const float*>(data);
  }
};

TEST_F(SceneMeshes, GridIsTheUnitSquareWithTwoTrianglesPerCell) {
  ASSERT_NE(g_gridMesh.vertexBuffer, nullptr);
  EXPECT_EQ(g_gridMesh.vertexCount, 256);
  EXPECT_EQ(g_gridMesh.indexCount, 1350);
  D3DVERTEXBUFFERDESC desc{};
  g_gridMesh.vertexBuffer->GetVertexBufferDesc(&desc);
  // 0x12 is D3DFVF_XYZ with D3DFVF_NORMAL, three floats each, which gives the stride of 6 used
  // below.
  EXPECT_EQ(desc.dwFVF, 0x12u);
  EXPECT_EQ(desc.dwNumVertices, 256u);
  const float* v = Vertices(g_gridMesh);
  const float first[6] = {-0.5f, -0.5f, 0, 0, 0, 1};
  const float last[6] = {0.5f, 0.5f, 0, 0, 0, 1};
  // With 16 vertices to a row, vertex 16 opens the second row, one cell of 1/15 further along y.
  const float seventeenth[6] = {-0.5f, -0.5f + 1.0f / 15.0f, 0, 0, 0, 1};  // row 1, column 0
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(v[k], first[k]);
    EXPECT_FLOAT_EQ(v[255 * 6 + k], last[k]);
    EXPECT_FLOAT_EQ(v[16 * 6 + k], seventeenth[k]);
  }
  // Cell 0 has corners 0, 1, 16 and 17, and its two triangles share the diagonal from 0 to 17. The
  // last cell starts at vertex 14 * 16 + 14 = 238 and at index 224 * 6 = 1344.
  const WORD head[6] = {0, 16, 17, 1, 0, 17};
  const WORD tail[6] = {238, 254, 255, 239, 238, 255};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(g_gridMesh.indices[k], head[k]);
    EXPECT_EQ(g_gridMesh.indices[1344 + k], tail[k]);
  }
  // The second row of cells starts after the skipped last vertex of row 0.
  EXPECT_EQ(g_gridMesh.indices[15 * 6], 16);
}

TEST_F(SceneMeshes, CubeVerticesCarryTheirCornerInEveryAttribute) {
  ASSERT_NE(g_cubeMesh.vertexBuffer, nullptr);
  EXPECT_EQ(g_cubeMesh.vertexCount, 8);
  EXPECT_EQ(g_cubeMesh.indexCount, 36);
  D3DVERTEXBUFFERDESC desc{};
  g_cubeMesh.vertexBuffer->GetVertexBufferDesc(&desc);
  // Adds one texture coordinate set of three components to position and normal, hence 9 floats per
  // vertex.
  EXPECT_EQ(desc.dwFVF, 0x10112u);
  const float* v = Vertices(g_cubeMesh);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // Bits 0, 1 and 2 of the vertex number select x, y and z, and a set bit means -1. The same
    // corner must appear as position, normal and texture coordinate, which a % 3 expresses.
    const float corner[3] = {(k & 1) ? -1.f : 1.f, (k & 2) ? -1.f : 1.f, (k & 4) ? -1.f : 1.f};
    for (int a = 0; a < 9; ++a) EXPECT_EQ(v[k * 9 + a], corner[a % 3]);
  }
  // Vertex 5 is binary 101, so x and z are negative. Written as literals, it checks the bit rule
  // independently of the formula above.
  const float five[3] = {-1, 1, -1};
  for (int a = 0; a < 9; ++a) EXPECT_EQ(v[5 * 9 + a], five[a % 3]);
  // Each group of six indices is one face, in the order z = 1, z = -1, x = 1, x = -1, y = 1, y =
  // -1. The comparison is exact, so reordering triangles fails it even if the shape is unchanged.
  const WORD expected[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 0, 4, 2, 2, 6, 4,
                             1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 4, 5, 2, 3, 6, 3, 6, 7};
  for (int i = 0; i < 36; ++i) EXPECT_EQ(g_cubeMesh.indices[i], expected[i]) << i;
}

TEST_F(SceneMeshes, TeapotsMaterialAndStageZeroStatesAreSet) {
  ASSERT_NE(g_specularTeapot, nullptr);
  ASSERT_NE(g_diffuseTeapot, nullptr);
  EXPECT_NE(g_specularTeapot, g_diffuseTeapot);
  IDirect3DDevice7* device = g_renderWindow.m_device;
  D3DMATERIAL7 material{};
  device->GetMaterial(&material);
  EXPECT_EQ(material.diffuse.r, 1.0f);
  EXPECT_EQ(material.diffuse.b, 1.0f);
  EXPECT_EQ(material.ambient.g, 0.0f);
  EXPECT_EQ(material.specular.r, 0.0f);
  EXPECT_EQ(material.emissive.g, 1.0f);
  EXPECT_EQ(material.power, 0.0f);
  struct StageState {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  };
  const StageState stage[] = {{D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                              {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
                              {D3DTSS_TEXCOORDINDEX, 0},
                              {D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {D3DTSS_ALPHAOP, D3DTOP_MODULATE}};
  for (const StageState& s : stage) {
    SCOPED_TRACE(static_cast<int>(s.state));
    // Starts from a value that no entry expects, so a read that writes nothing cannot pass as the
    // 0 wanted for TEXCOORDINDEX.
    DWORD value = 0xDEAD;
    device->GetTextureStageState(0, s.state, &value);
    EXPECT_EQ(value, s.value);
  }
}

// Sets render or stage-0/1 states for the life of the object, then puts the
// earlier values back: the device is shared with the other tests.
class ScopedStates {
 public:
  // Keeps the device pointer without taking a reference, so the device must outlive this object.
  explicit ScopedStates(IDirect3DDevice7* device) : m_device(device) {}
  ~ScopedStates() {
    // Undone newest first, so a state set twice ends at its earliest value: from 1, setting 0 and
    // then 2 saves 1 and 0, and writing back 0 and then 1 restores 1.
    for (auto it = m_render.rbegin(); it != m_render.rend(); ++it)
      m_device->SetRenderState(it->first, it->second);
    for (auto it = m_stage.rbegin(); it != m_stage.rend(); ++it) {
      m_device->SetTextureStageState(it->stage, it->state, it->value);
    }
  }
  void Render(D3DRENDERSTATETYPE state, DWORD value) {
    // The old value has to be read before the new one is set, or the destructor would restore the
    // test's own value.
    DWORD old = 0;
    m_device->GetRenderState(state, &old);
    m_render.push_back({state, old});
    m_device->SetRenderState(state, value);
  }
  void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    DWORD old = 0;
    m_device->GetTextureStageState(stage, state, &old);
    m_stage.push_back({stage, state, old});
    m_device->SetTextureStageState(stage, state, value);
  }

 private:
  struct StageValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  };
  IDirect3DDevice7* m_device;
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> m_render;
  std::vector<StageValue> m_stage;
};

TEST_F(SceneMeshes, TeapotDrawsWithTheCurrentStates) {
  IDirect3DDevice7* device = g_renderWindow.m_device;
  {
    // Unlit, unblended, untested and showing its vertex colour, the teapot is
    // white on black.
    ScopedStates states(device);
    states.Render(D3DRENDERSTATE_LIGHTING, FALSE);
    states.Render(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    states.Render(D3DRENDERSTATE_ZENABLE, FALSE);
    // Without culling, the result does not depend on the winding of the teapot's triangles.
    states.Render(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // SELECTARG1 with DIFFUSE passes the vertex colour through and ignores any bound texture;
    // disabling stage 1 ends the blending chain there.
    states.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    states.Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // ScopedStates does not cover transforms, so these are kept here and written back at the end
    // of the block.
    D3DMATRIX saved[3];
    const D3DTRANSFORMSTATETYPE kinds[3] = {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW,
                                            D3DTRANSFORMSTATE_PROJECTION};
    for (int i = 0; i < 3; ++i) device->GetTransform(kinds[i], &saved[i]);
    // Depth becomes 0.25 z + 0.5, so model z from -2 to 2 lands in the clip range 0 to 1. _44 must
    // be 1 to keep w at 1.
    D3DMATRIX m{};
    m._11 = 0.25f, m._22 = 0.25f, m._33 = 0.25f, m._43 = 0.5f, m._44 = 1;  // fits the clip volume
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
    g_renderWindow.m_context->Clear(D3DCLEAR_TARGET);
    EXPECT_EQ(g_diffuseTeapot->Draw(), D3D_OK);
    DDSURFACEDESC2 desc{};
    // DirectDraw requires the structure size to be filled in before Lock.
    desc.dwSize = kDdSurfaceDesc2Size;
    ASSERT_EQ(g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const auto* texels = static_cast<const uint32_t*>(desc.lpSurface);
    // lPitch counts bytes and a texel has 4, so the division gives the row step in texels. Row
    // 240, column 320 is the middle of a 640 x 480 picture, and the mask drops the unused top
    // byte.
    const int pitch = desc.lPitch / 4;
    EXPECT_EQ(texels[240 * pitch + 320] & 0xFFFFFF, 0xFFFFFFu);  // the body at the centre
    EXPECT_EQ(texels[0] & 0xFFFFFF, 0u);                         // background corner
    // The surface has to be unlocked before the device can draw to it again, which the Clear below
    // does.
    g_renderWindow.m_primary->Unlock(nullptr);
    g_renderWindow.m_context->Clear(D3DCLEAR_TARGET);
    for (int i = 0; i < 3; ++i) device->SetTransform(kinds[i], &saved[i]);
  }
}

}  // namespace
