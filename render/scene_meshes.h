// The scene meshes, created once when the main window opens and kept for the
// life of the process: the background cube, the monolith's grid and the two
// teapots. Held by tests/render/scene_meshes_test.cpp.
#pragma once

#include "platform/d3d/d3dx.h"

struct IndexedMesh {
  IDirect3DVertexBuffer7* vertexBuffer = nullptr;
  int vertexCount = 0;
  WORD* indices = nullptr;
  int indexCount = 0;
};

extern IndexedMesh g_cubeMesh;
extern IndexedMesh g_gridMesh;
extern ID3DXSimpleShape* g_specularTeapot;
extern ID3DXSimpleShape* g_diffuseTeapot;

void BuildGridMesh(int columns, int rows);
void BuildCubeMesh();

// Creates the cube, the grid, both teapots, the start-up material and the
// texture-stage-0 states on g_renderWindow's device, in that order. Call only
// when g_renderWindow.m_ready.
void CreateSceneResources();
