// The teapot shape as an indexed triangle mesh, tessellated from the Bezier
// patch table: a pure function with no device.
//
// Conventions: y is up, the spout toward +x and the handle toward -x; the
// bounding box is centred on the origin; about 3 units from spout tip to
// handle. Normals are unit and point out of the pot; each triangle (a, b, c)
// has (b - a) × (c - a) along the outward normal. Held by
// tests/platform/d3d/teapot_tessellation_test.cpp.
#pragma once

#include <cstdint>
#include <vector>

// Every patch gets (divisions + 1)² samples before welding; 44 keeps all
// 32 patches below 65536 vertices, so the indices fit 16 bits.
constexpr int kTeapotMaxDivisions = 44;
// One division would fold each half of the handle and of the spout onto the
// same quad, because the halves differ only between their corners.
constexpr int kTeapotMinDivisions = 2;

struct TeapotMesh {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // x, y, z per vertex, unit length
  std::vector<uint16_t> indices; // triangle list

  int VertexCount() const { return static_cast<int>(positions.size() / 3); }
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// divisions: segments along each patch parameter, clamped to
// kTeapotMinDivisions..kTeapotMaxDivisions. Vertices shared by neighbouring patches (seams and
// the poles of the lid and the bottom) are welded into one with an averaged
// normal, and triangles that collapse at a pole are dropped. The open edges
// that remain are the pot's rim, the lid's edge and both ends of the spout
// and of the handle.
TeapotMesh TessellateTeapot(int divisions);
