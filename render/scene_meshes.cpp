// The scene meshes: background cube, monolith grid and the two teapots, with
// the start-up material and stage-0 states. Vertex buffers are written through
// Lock/Unlock; indices live in plain heap memory.
#include "render/scene_meshes.h"

#include "render/d3d7windowmfc.h"

// Both meshes hold null pointers until CreateSceneResources runs; the builders return early on
// them.
IndexedMesh g_cubeMesh;
IndexedMesh g_gridMesh;
ID3DXSimpleShape* g_specularTeapot = nullptr;
ID3DXSimpleShape* g_diffuseTeapot = nullptr;

namespace {

// Discarding drops the old contents and write-only forbids reading through the pointer, so a
// builder has to write every vertex that will be drawn.
constexpr DWORD kMeshLockFlags = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS;

// The 12 triangles of the cube over its vertex numbering (bit 0 → −x, bit 1 → −y, bit 2 → −z).
constexpr WORD kCubeIndices[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 0, 4, 2, 2, 6, 4,
                                   1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 4, 5, 2, 3, 6, 3, 6, 7};

void CreateMesh(IDirect3D7* direct3D, IndexedMesh& mesh, int vertexCount, DWORD fvf, int indexCount) {
  mesh.vertexCount = vertexCount;
  D3DVERTEXBUFFERDESC desc{};
  desc.dwSize = sizeof(D3DVERTEXBUFFERDESC);
  desc.dwCaps = D3DVBCAPS_WRITEONLY;
  desc.dwFVF = fvf;
  desc.dwNumVertices = static_cast<DWORD>(vertexCount);
  // Cleared first, so that a creation that fails without storing a pointer leaves null for the
  // builders to detect.
  mesh.vertexBuffer = nullptr;
  direct3D->CreateVertexBuffer(&desc, &mesh.vertexBuffer, 0);
  mesh.indices = new WORD[indexCount];
  mesh.indexCount = indexCount;
}

}  // namespace

// Rebuilds the grid inside its existing storage and does nothing if it does not fit. A 16 by 16
// grid needs 256 vertices and 15 · 15 · 6 = 1350 indices. Two columns and two rows are the least,
// because the spacing divides by their number minus one.
void BuildGridMesh(int columns, int rows) {
  // The grid must fit the buffer and the index array made for it.
  if (g_gridMesh.vertexBuffer == nullptr || g_gridMesh.indices == nullptr || columns < 2 || rows < 2 ||
      columns * rows > g_gridMesh.vertexCount || (columns - 1) * (rows - 1) * 6 > g_gridMesh.indexCount) {
    return;
  }
  // Stays null if the lock fails, which is how the failure is noticed.
  void* data = nullptr;
  g_gridMesh.vertexBuffer->Lock(kMeshLockFlags, &data, nullptr);
  if (data == nullptr) return;
  auto* v = static_cast<float*>(data);
  // Row by row, so vertex (i, j) is number i · columns + j, as the index loop expects. Positions
  // span -0.5 to 0.5, which lets MonolithFaceTransform scale by full edge lengths; the normal is
  // +z.
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      *v++ = static_cast<float>(j) / static_cast<float>(columns - 1) - 0.5f;
      *v++ = static_cast<float>(i) / static_cast<float>(rows - 1) - 0.5f;
      *v++ = 0.0f;
      *v++ = 0.0f;
      *v++ = 0.0f;
      *v++ = 1.0f;
    }
  }
  WORD* index = g_gridMesh.indices;
  int vertex = 0;
  const int a = columns;
  // Two triangles per cell, both wound the same way: with 16 columns the first cell gives 0, 16,
  // 17 and 1, 0, 17.
  for (int i = 1; i < rows; ++i) {
    for (int k = 1; k < columns; ++k) {
      *index++ = static_cast<WORD>(vertex);
      *index++ = static_cast<WORD>(vertex + a);
      *index++ = static_cast<WORD>(vertex + a + 1);
      *index++ = static_cast<WORD>(vertex + 1);
      *index++ = static_cast<WORD>(vertex);
      *index++ = static_cast<WORD>(vertex + a + 1);
      ++vertex;
    }
    ++vertex;  // skip the last vertex of the row
  }
  g_gridMesh.vertexBuffer->Unlock();
}

void BuildCubeMesh() {
  if (g_cubeMesh.vertexBuffer == nullptr || g_cubeMesh.indices == nullptr) return;
  void* data = nullptr;
  g_cubeMesh.vertexBuffer->Lock(kMeshLockFlags, &data, nullptr);
  if (data == nullptr) return;
  auto* v = static_cast<float*>(data);
  // The signs must follow the numbering behind kCubeIndices: corner 5 has bits 0 and 2 set and
  // lies at (-1, 1, -1).
  for (int k = 0; k < 8; ++k) {
    const float x = (k & 1) ? -1.0f : 1.0f;
    const float y = (k & 2) ? -1.0f : 1.0f;
    const float z = (k & 4) ? -1.0f : 1.0f;
    // Position, normal and cube-map direction are the same triple.
    for (int attribute = 0; attribute < 3; ++attribute) {
      *v++ = x;
      *v++ = y;
      *v++ = z;
    }
  }
  // The two triangles of a side can wind in opposite directions, as 0, 1, 2 and 1, 2, 3 do, so
  // back-face culling would drop one of them.
  for (int i = 0; i < 36; ++i) g_cubeMesh.indices[i] = kCubeIndices[i];
  g_cubeMesh.vertexBuffer->Unlock();
}

void CreateSceneResources() {
  IDirect3DDevice7* device = g_renderWindow.m_device;
  IDirect3D7* direct3D = g_renderWindow.m_context->GetD3D();

  // The vertex format has to match the nine floats per corner that BuildCubeMesh writes. Each
  // CreateMesh must precede its builder, which returns silently when the storage is absent.
  CreateMesh(direct3D, g_cubeMesh, 8, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 36);
  BuildCubeMesh();
  CreateMesh(direct3D, g_gridMesh, 16 * 16, D3DFVF_XYZ | D3DFVF_NORMAL, (16 - 1) * (16 - 1) * 6);
  BuildGridMesh(16, 16);
  // Gives back the reference obtained from GetD3D, once the last vertex buffer has been created.
  direct3D->Release();

  g_specularTeapot = nullptr;
  D3DXCreateTeapot(device, 0, &g_specularTeapot);
  g_diffuseTeapot = nullptr;
  D3DXCreateTeapot(device, 0, &g_diffuseTeapot);

  D3DMATERIAL7 material{};
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
  // White emission makes lit vertices white even with no light on, so the modulation below leaves
  // a texture's colour unchanged.
  material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
  material.power = 0.0f;
  device->SetMaterial(&material);

  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  // A start-up value only: DrawMonolithFaces replaces it with generated reflection vectors.
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}
