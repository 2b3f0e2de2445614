// Fresnel monolith: the six face transforms build the slab, and the pair
// reflectances for the reference view.
#include "render/monolith_fresnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>


namespace {

struct Point {
  double x, y, z;
};

Point Apply(const D3DXMATRIX& m, double x, double y, double z) {
  return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
          x * m._13 + y * m._23 + z * m._33 + m._43};
}

TEST(MonolithFaceTransform, SixFacesCoverTheSlabSurface) {
  const double half[3] = {kMonolithWidth / 2.0, kMonolithDepth / 2.0, kMonolithHeight / 2.0};
  const int normalAxis[3] = {2, 1, 0};  // z faces, y faces, x faces
  for (float rotation : {0.0f, 0.7f, -2.5f}) {
    SCOPED_TRACE(rotation);
    const double c = std::cos(rotation), s = std::sin(rotation);
    std::set<std::tuple<int, int, int>> corners;
    for (int pair = 0; pair < kMonolithPairCount; ++pair) {
      for (int face = 0; face < 2; ++face) {
        SCOPED_TRACE(testing::Message() << "pair " << pair << " face " << face);
        const D3DXMATRIX m = MonolithFaceTransform(pair, face, rotation);
        std::set<std::tuple<int, int, int>> faceCorners;
        for (double gx : {-0.5, 0.5}) {
          for (double gy : {-0.5, 0.5}) {
            const Point w = Apply(m, gx, gy, 0.0);
            // Undo the turn about z (row vectors: x' = x c - y s, y' = x s + y c).
            const double p[3] = {w.x * c + w.y * s, -w.x * s + w.y * c, w.z};
            int sign[3];
            for (int axis = 0; axis < 3; ++axis) {
              // Products of floats up to 4.32 with quarter-turn cosines of
              // 4e-8: corners are exact to about 1e-6.
              EXPECT_NEAR(std::fabs(p[axis]), half[axis], 2e-6) << "axis " << axis;
              sign[axis] = p[axis] > 0 ? 1 : -1;
            }
            EXPECT_EQ(sign[normalAxis[pair]], face == 0 ? -1 : 1);  // first face on the negative side
            faceCorners.insert({sign[0], sign[1], sign[2]});
            corners.insert({sign[0], sign[1], sign[2]});
          }
        }
        EXPECT_EQ(faceCorners.size(), 4u);  // a full rectangle, not a sliver
      }
    }
    EXPECT_EQ(corners.size(), 8u);
  }
}

TEST(MonolithReflectance, ReferenceViewAlongX) {
  // theta = phi = 0: d = (1, 0, 0), rotation 0.
  const Vec3 d(1.0f, 0.0f, 0.0f);
  struct Case {
    const char* name;
    int pair;
    double cosine, factor;
  };
  const Case cases[] = {
      {"z faces", 0, 0.39657669, 0.32509230},
      {"y faces", 1, 1.0, 0.23151158},  // seen head-on: 0.04^(1/2.2)
      {"x faces", 2, 0.18855599, 0.58082977},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offsets 5d ± h n are rounded to float before normalising.
    EXPECT_NEAR(MonolithViewingCosine(d, c.pair, 0.0f), c.cosine, 1e-7);
    EXPECT_NEAR(MonolithReflectance(d, c.pair, 0.0f, 1.0f), c.factor, 1e-6);
    EXPECT_NEAR(MonolithReflectance(d, c.pair, 0.0f, 0.5f), 0.5 * c.factor, 1e-6);
    EXPECT_EQ(MonolithReflectance(d, c.pair, 0.0f, 0.0f), 0.0f);
  }
}

TEST(MonolithReflectance, DimExposureSendsOnlyTheHeadOnPairToTheCoarseLayer) {
  const Vec3 d(1.0f, 0.0f, 0.0f);
  const float y = MonolithReflectance(d, 1, 0.0f, 0.2f);
  EXPECT_NEAR(y, 0.0463, 1e-4);
  EXPECT_LT(y, 0.0625f);  // the layer-pair rule's coarse branch
  EXPECT_GE(MonolithReflectance(d, 0, 0.0f, 0.2f), 0.0625f);
  EXPECT_GE(MonolithReflectance(d, 2, 0.0f, 0.2f), 0.0625f);
}

TEST(MonolithReflectance, NormalsTurnWithTheSlabAndTheirSignDoesNotMatter) {
  // A quarter turn moves the y pair's normal onto the view's y axis.
  const Vec3 alongY(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(MonolithViewingCosine(alongY, 1, 1.5707964f), 1.0, 1e-7);
  EXPECT_NEAR(MonolithViewingCosine(alongY, 2, 0.0f), 1.0, 1e-7);
  const Vec3 d(0.6f, -0.48f, 0.64f);
  for (int pair = 0; pair < kMonolithPairCount; ++pair) {
    SCOPED_TRACE(pair);
    EXPECT_NEAR(MonolithViewingCosine(d, pair, 0.4f), MonolithViewingCosine(d, pair, 0.4f + 3.14159265f), 1e-6);
    const double c = MonolithViewingCosine(d, pair, 0.4f);
    EXPECT_GE(c, 0.0);
    EXPECT_LE(c, 1.0);
  }
  EXPECT_EQ(MonolithHalfThickness(0), kMonolithHeight / 2.0f);
  EXPECT_EQ(MonolithHalfThickness(1), kMonolithDepth / 2.0f);
  EXPECT_EQ(MonolithHalfThickness(2), kMonolithWidth / 2.0f);
}

TEST(MonolithReflectance, FactorStaysBetweenHeadOnAndGrazing) {
  // For any view and rotation the factor lies between the head-on
  // 0.04^(1/2.2) = 0.23152 and the grazing 0.96^(1/2.2) = 0.98162.
  for (int i = 0; i < 50; ++i) {
    const float a = 0.13f * i, b = 0.07f * i - 1.5f;
    Vec3 d;
    d.SetFromAngles(a, b);
    for (int pair = 0; pair < kMonolithPairCount; ++pair) {
      const float f = MonolithReflectance(d, pair, 0.3f * i, 1.0f);
      EXPECT_GE(f, 0.2315f);
      EXPECT_LE(f, 0.9817f);
    }
  }
}

}  // namespace
