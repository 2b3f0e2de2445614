// Teapot mesh: size and placement, welded seams, outward unit normals and
// clean poles, over several tessellation levels.
#include "platform/d3d/teapot_tessellation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "platform/d3d/teapot_patches.h"

namespace {

struct Box {
  float low[3] = {1e9f, 1e9f, 1e9f};
  float high[3] = {-1e9f, -1e9f, -1e9f};
};

Box BoundingBox(const TeapotMesh& mesh) {
  Box box;
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const int axis = static_cast<int>(i % 3);
    box.low[axis] = std::min(box.low[axis], mesh.positions[i]);
    box.high[axis] = std::max(box.high[axis], mesh.positions[i]);
  }
  return box;
}

const float* Position(const TeapotMesh& mesh, int v) { return &mesh.positions[3 * static_cast<size_t>(v)]; }
const float* Normal(const TeapotMesh& mesh, int v) { return &mesh.normals[3 * static_cast<size_t>(v)]; }

int VertexWithExtreme(const TeapotMesh& mesh, int axis, bool highest) {
  int best = 0;
  for (int v = 1; v < mesh.VertexCount(); ++v) {
    const float a = Position(mesh, v)[axis], b = Position(mesh, best)[axis];
    if (highest ? a > b : a < b) best = v;
  }
  return best;
}

int NearestVertex(const TeapotMesh& mesh, float x, float y, float z) {
  int best = 0;
  float bestDistance = 1e30f;
  for (int v = 0; v < mesh.VertexCount(); ++v) {
    const float* p = Position(mesh, v);
    const float d = (p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z);
    if (d < bestDistance) {
      bestDistance = d;
      best = v;
    }
  }
  return best;
}

const int kDivisionLevels[] = {kTeapotMinDivisions, 4, 8, 16};

TEST(TeapotPatches, TableIndicesStayInsideThePointTable) {
  for (int p = 0; p < kTeapotPatchCount; ++p) {
    for (int k = 0; k < 16; ++k) EXPECT_LT(kTeapotPatches[p][k], kTeapotControlPointCount) << p << ", " << k;
  }
  // First and last rows of the source table, as a check of the conversion.
  EXPECT_EQ(kTeapotControlPoints[0][0], 1.4f);
  EXPECT_EQ(kTeapotControlPoints[0][2], 2.4f);
  EXPECT_EQ(kTeapotControlPoints[305][0], 1.425f);
  EXPECT_EQ(kTeapotControlPoints[305][1], -0.798f);
  EXPECT_EQ(kTeapotPatches[31][15], 270);
}

TEST(TeapotTessellation, CentredYUpAndAboutThreeUnitsAcross) {
  for (int divisions : kDivisionLevels) {
    SCOPED_TRACE(divisions);
    const TeapotMesh mesh = TessellateTeapot(divisions);
    ASSERT_GT(mesh.VertexCount(), 0);
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    const Box box = BoundingBox(mesh);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(box.low[axis], -box.high[axis], 1e-5f) << "axis " << axis;
    }
    const float length = box.high[0] - box.low[0];
    const float height = box.high[1] - box.low[1];
    const float depth = box.high[2] - box.low[2];
    EXPECT_NEAR(length, 3.0f, 0.05f);
    EXPECT_NEAR(height, 3.15f * 7.0f / 15.0f, 1e-4f);  // the data's full height, scaled
    EXPECT_NEAR(depth, 4.0f * 7.0f / 15.0f, 0.05f);     // body diameter 4
    // y is up: the lid's knob is the highest point and sits on the axis of
    // the body, which is off the box centre because the spout is longer than
    // the handle.
    const float* top = Position(mesh, VertexWithExtreme(mesh, 1, true));
    EXPECT_NEAR(top[2], 0.0f, 1e-5f);
    // The spout is at +x: the highest x is well above the body's middle.
    EXPECT_GT(Position(mesh, VertexWithExtreme(mesh, 0, true))[1], 0.0f);
  }
}

TEST(TeapotTessellation, SeamsAreWeldedAndOnlyTheKnownOpeningsRemain) {
  // The finest level has the closest distinct samples (1.5e-3 data units).
  for (int divisions : {kTeapotMinDivisions, 4, 8, 16, kTeapotMaxDivisions}) {
    SCOPED_TRACE(divisions);
    const TeapotMesh mesh = TessellateTeapot(divisions);
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    std::map<std::pair<int, int>, int> edgeUse;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      for (int k = 0; k < 3; ++k) {
        const int a = mesh.indices[t + k], b = mesh.indices[t + (k + 1) % 3];
        ASSERT_NE(a, b) << "degenerate triangle " << t / 3;
        ASSERT_LT(std::max(a, b), mesh.VertexCount());
        ++edgeUse[{std::min(a, b), std::max(a, b)}];
      }
    }
    int open = 0;
    for (const auto& [edge, count] : edgeUse) {
      EXPECT_LE(count, 2) << edge.first << "-" << edge.second;
      if (count == 1) ++open;
    }
    // Open patch sides: 4 at the rim's inner edge, 4 at the lid's edge, and
    // 2 at each end of the handle and of the spout; each has `divisions`
    // edges. Any unwelded seam would add more.
    EXPECT_EQ(open, 16 * divisions);

    // No two vertices share a position after welding.
    std::set<std::array<float, 3>> seen;
    for (int v = 0; v < mesh.VertexCount(); ++v) {
      const float* p = Position(mesh, v);
      EXPECT_TRUE(seen.insert({p[0], p[1], p[2]}).second) << "duplicate vertex " << v;
    }
  }
}

TEST(TeapotTessellation, NormalsAreUnitAndPointOutward) {
  for (int divisions : kDivisionLevels) {
    SCOPED_TRACE(divisions);
    const TeapotMesh mesh = TessellateTeapot(divisions);
    int outward = 0;
    for (int v = 0; v < mesh.VertexCount(); ++v) {
      const float* n = Normal(mesh, v);
      const float* p = Position(mesh, v);
      ASSERT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) << v;
      // Normalised in double, then rounded to float per component.
      EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f) << v;
      if (n[0] * p[0] + n[1] * p[1] + n[2] * p[2] > 0.0f) ++outward;
    }
    // The inside of the rim's lip, of the handle's loop and the underside of
    // the spout face the centre: about a fifth of all vertices.
    EXPECT_GT(outward, mesh.VertexCount() * 3 / 4);

    // Winding and normals agree (see below), so outward normals make the
    // signed volume a·(b × c)/6 summed over the triangles positive; the
    // small openings change it little. The body alone, a solid of revolution
    // of radius up to 2 and height 2.4, holds about 20 data units³.
    double volume = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const float* a = Position(mesh, mesh.indices[t]);
      const float* b = Position(mesh, mesh.indices[t + 1]);
      const float* c = Position(mesh, mesh.indices[t + 2]);
      volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                 a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
    }
    const double scale3 = std::pow(7.0 / 15.0, 3.0);
    EXPECT_GT(volume, 15.0 * scale3);
    EXPECT_LT(volume, 30.0 * scale3);

    // The two poles and the widest points of the body, where the normal is
    // known exactly. The body's axis runs through the knob's top.
    const int top = VertexWithExtreme(mesh, 1, true);
    const float axisX = Position(mesh, top)[0];
    const Box box = BoundingBox(mesh);
    struct Probe {
      const char* name;
      int vertex;
      float normal[3];
    };
    const Probe probes[] = {
        {"knob top", top, {0, 1, 0}},
        {"bottom centre", NearestVertex(mesh, axisX, box.low[1], 0.0f), {0, -1, 0}},
        {"widest point toward +z", VertexWithExtreme(mesh, 2, true), {0, 0, 1}},
        {"widest point toward -z", VertexWithExtreme(mesh, 2, false), {0, 0, -1}},
    };
    for (const Probe& probe : probes) {
      SCOPED_TRACE(probe.name);
      const float* n = Normal(mesh, probe.vertex);
      const float dot = n[0] * probe.normal[0] + n[1] * probe.normal[1] + n[2] * probe.normal[2];
      EXPECT_GT(dot, 0.999f);
    }
  }
}

TEST(TeapotTessellation, WindingFollowsTheNormals) {
  const TeapotMesh mesh = TessellateTeapot(8);
  int agreeing = 0;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    const float* a = Position(mesh, mesh.indices[t]);
    const float* b = Position(mesh, mesh.indices[t + 1]);
    const float* c = Position(mesh, mesh.indices[t + 2]);
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
    const float* n = Normal(mesh, mesh.indices[t]);
    if (face[0] * n[0] + face[1] * n[1] + face[2] * n[2] > 0.0f) ++agreeing;
  }
  EXPECT_EQ(agreeing, mesh.TriangleCount());
}

TEST(TeapotTessellation, DivisionsAreClampedToTheSixteenBitLimit) {
  const TeapotMesh finest = TessellateTeapot(kTeapotMaxDivisions);
  EXPECT_LT(finest.VertexCount(), 65536);
  const TeapotMesh beyond = TessellateTeapot(1000);
  EXPECT_EQ(beyond.VertexCount(), finest.VertexCount());
  EXPECT_EQ(beyond.indices, finest.indices);
  const TeapotMesh coarsest = TessellateTeapot(kTeapotMinDivisions);
  EXPECT_EQ(TessellateTeapot(1).indices, coarsest.indices);
  EXPECT_EQ(TessellateTeapot(0).VertexCount(), coarsest.VertexCount());
  EXPECT_EQ(TessellateTeapot(-5).indices, coarsest.indices);
}

}  // namespace
