// The viewer's filters on real frames from the software device: point
// filtering keeps the picture it always had, the bilinear view of a real
// photograph never leaves the range of the texels around each pixel, a face
// edge is crossed monotonically, and mip-mapping adds no isolated odd
// pixels to the mirror teapot. Frames are the same for any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/parallel_for.h"
#include "image/cube_layers.h"
#include "image/environment_globals.h"
#include "image/latlong_to_cross.h"
#include "image/openexr_reader.h"
#include "image/sample_environment.h"
#include "platform/d3d/surface.h"
#include "render/auto_exposure.h"
#include "render/filter_settings.h"
#include "render/frame_renderer.h"
#include "tests/render/device_frame_support.h"
#include "tests/render/frame_scene_fakes.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

using Picture = std::vector<uint32_t>;

Picture ReadPicture() {
  Picture picture(static_cast<size_t>(kWidth) * kHeight);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), 0);
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(desc.lpSurface) +
                                                        static_cast<size_t>(desc.lPitch) * y);
    for (int x = 0; x < kWidth; ++x) picture[static_cast<size_t>(y) * kWidth + x] = row[x] & 0xFFFFFF;
  }
  g_renderWindow.m_primary->Unlock(nullptr);
  return picture;
}

int Channel(uint32_t pixel, int k) { return static_cast<int>((pixel >> (16 - 8 * k)) & 0xFF); }

// FNV-1a over the red, green and blue bytes of every pixel.
uint64_t PictureHash(const Picture& picture) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : picture) {
    for (int k = 0; k < 3; ++k) {
      h ^= static_cast<uint64_t>(Channel(p, k));
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Filters as the Display menu sets them.
struct Filters {
  const char* name;
  int tex, mip;  // g_texFilter (1 point, 2 linear), g_mipFilter (1 none, 2 point)
};
constexpr Filters kAllFilters[] = {
    {"point", 1, 1}, {"point, mip-mapped", 1, 2}, {"bilinear", 2, 1}, {"bilinear, mip-mapped", 2, 2}};

// Three layer textures of a cross made the way the loader makes them.
class LayerSet {
 public:
  LayerSet(FloatImage& cross, int face) {
    for (int i = 0; i < kLayerCount; ++i) {
      DWORD flags = 0, width = static_cast<DWORD>(face), height = static_cast<DWORD>(face), levels = 9;
      D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
      EXPECT_EQ(
          D3DXCreateCubeMapTexture(g_renderWindow.m_device, &flags, i == 0 ? DDSCAPS2_CUBEMAP_ALLFACES : 0, 0,
                                   &width, &height, &format, nullptr, &m_layers[i], &levels),
          0);
    }
    m_ok = EncodeCubeLayers(cross, face, face, m_layers) == CubeLayersResult::Ok;
  }
  ~LayerSet() {
    for (IDirectDrawSurface7* layer : m_layers) {
      if (layer != nullptr) layer->Release();
    }
  }
  LayerSet(const LayerSet&) = delete;
  LayerSet& operator=(const LayerSet&) = delete;

  bool Ok() const { return m_ok; }
  void Bind() const {
    for (int i = 0; i < kLayerCount; ++i) g_specularLayers[i] = g_diffuseLayers[i] = m_layers[i];
  }
  // The encoded values c = (256 · coarse + fine) / 65536 of the level-0
  // texels of faces size × size, by face, row, column and channel.
  std::vector<float> Values(int size) const {
    std::vector<float> values(static_cast<size_t>(6) * size * size * 3);
    for (int face = 0; face < 6; ++face) {
      const d3dsoft::SoftSurface* fine = d3dsoft::AsSoftSurface(m_layers[0])->Face(face);
      const d3dsoft::SoftSurface* coarse = d3dsoft::AsSoftSurface(m_layers[2])->Face(face);
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const uint32_t f = fine->Texels()[static_cast<size_t>(y) * fine->PitchTexels() + x];
          const uint32_t c = coarse->Texels()[static_cast<size_t>(y) * coarse->PitchTexels() + x];
          for (int k = 0; k < 3; ++k) {
            values[((static_cast<size_t>(face) * size + y) * size + x) * 3 + k] =
                static_cast<float>(256 * Channel(c, k) + Channel(f, k)) / 65536.0f;
          }
        }
      }
    }
    return values;
  }

 private:
  IDirectDrawSurface7* m_layers[kLayerCount] = {};
  bool m_ok = false;
};

class FrameFiltering : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_renderWindow.m_ready);
    m_keeper = std::make_unique<RenderWindowKeeper>();
    UseDeviceSceneResources();
  }
  void TearDown() override {
    m_keeper.reset();  // unbinds the layers before the test's sets go
    m_layers.reset();
    SetThreadCount(0);
  }

  // Draws the frame; the state receives the frame's exposure and matrices.
  static Picture Render(FrameState& state, const Filters& filters) {
    g_texFilter = filters.tex;
    g_mipFilter = filters.mip;
    RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
    return ReadPicture();
  }

  // The sample environment with faces `size` wide, normalised, as both
  // layer sets; kept in m_cross for the length of the test.
  bool BindSampleEnvironment(int size) {
    if (MakeSampleEnvironment(m_cross, size) != 1) return false;
    NormaliseEnvironment(m_cross);
    m_layers = std::make_unique<LayerSet>(m_cross, size);
    if (!m_layers->Ok()) return false;
    m_layers->Bind();
    return true;
  }

  SceneGlobalsGuard m_guard;
  std::unique_ptr<RenderWindowKeeper> m_keeper;
  FloatImage m_cross;
  std::unique_ptr<LayerSet> m_layers;
};

// Manual exposure e, objects at full reflectance.
FrameState ManualFrame(float theta, float phi, double exposure) {
  FrameState state;
  state.m_theta = theta;
  state.m_phi = phi;
  state.m_manual = true;
  state.m_exposureSliderPos = ExposureSliderPosition(exposure);
  state.m_specularReflectance = 65536;
  state.m_diffuseReflectance = 65536;
  return state;
}

TEST_F(FrameFiltering, PointFilteringShowsThePictureItAlwaysHadForAnyThreadCount) {
  ASSERT_TRUE(BindSampleEnvironment(128));
  struct Scene {
    const char* name;
    float theta, phi, slider;  // slider: exposure slider position
    bool objects;
    uint64_t hash;  // of the frame the device drew before the filters were reworked
  };
  // Both layer pairs (exposures above and below 1/16) and all four objects.
  const Scene scenes[] = {{"background, bright", 0.3f, 0.1f, 40000, false, 0xeddb3297fca789a2ull},
                          {"background, dim", 2.2f, -0.5f, 20000, false, 0x9d8134416955fc7dull},
                          {"objects, bright", 0.3f, 0.1f, 40000, true, 0x0e93bef546f0caeaull},
                          {"objects, dim", -1.0f, 0.6f, 24000, true, 0xffd80458982ca808ull}};
  for (const Scene& scene : scenes) {
    FrameState state = ManualFrame(scene.theta, scene.phi, 1.0);
    state.m_exposureSliderPos = static_cast<int>(scene.slider);
    state.m_specularTeapot = state.m_diffuseTeapot = state.m_monolith = scene.objects;
    state.m_rotation = 0.4f;
    for (int threads : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << scene.name << ", " << threads << " threads");
      SetThreadCount(threads);
      const uint64_t hash = PictureHash(Render(state, kAllFilters[0]));
      EXPECT_EQ(hash, scene.hash);
    }
  }
}

TEST_F(FrameFiltering, FilteredFramesAreTheSameForAnyThreadCount) {
  ASSERT_TRUE(BindSampleEnvironment(128));
  FrameState state = ManualFrame(0.3f, 0.1f, 0.0);
  state.m_exposureSliderPos = 40000;
  state.m_specularTeapot = state.m_diffuseTeapot = state.m_monolith = true;
  state.m_rotation = 0.4f;
  for (const Filters& filters : {kAllFilters[1], kAllFilters[2], kAllFilters[3]}) {
    SCOPED_TRACE(filters.name);
    SetThreadCount(1);
    const uint64_t one = PictureHash(Render(state, filters));
    for (int threads : {2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      SetThreadCount(threads);
      EXPECT_EQ(PictureHash(Render(state, filters)), one);
    }
  }
}

// Channel ranges of a picture over square windows, in two passes.
struct Ranges {
  std::vector<uint8_t> low, high;  // per pixel and channel
};

// A real photograph: one of Debian's blender-data lat-long maps.
constexpr const char* kPhotograph = "/usr/share/blender/datafiles/studiolights/world/city.exr";

// Face (D3D order +X, -X, +Y, -Y, +Z, -Z) and face coordinates of a cube-map
// direction, as Direct3D defines them.
int FaceOf(const double d[3], double& s, double& t) {
  const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  double u, v, m;
  int face;
  if (ax >= ay && ax >= az) {
    m = ax, face = d[0] >= 0 ? 0 : 1, u = d[0] >= 0 ? -d[2] : d[2], v = -d[1];
  } else if (ay >= az) {
    m = ay, face = d[1] >= 0 ? 2 : 3, u = d[0], v = d[1] >= 0 ? d[2] : -d[2];
  } else {
    m = az, face = d[2] >= 0 ? 4 : 5, u = d[2] >= 0 ? d[0] : -d[0], v = -d[1];
  }
  s = 0.5 * u / m + 0.5;
  t = 0.5 * v / m + 0.5;
  return face;
}

// The cube-map direction the background shows at pixel (x, y): the pixel
// centre through the right-handed projection (w = -z) and back through the
// environment view, a pure rotation.
void PixelDirection(const D3DMATRIX& envView, const D3DMATRIX& projection, int x, int y, double d[3]) {
  const double nx = (x + 0.5) / (kWidth / 2.0) - 1.0, ny = 1.0 - (y + 0.5) / (kHeight / 2.0);
  const double camera[3] = {nx / projection._11, ny / projection._22, -1.0};
  const float* r = &envView._11;
  for (int j = 0; j < 3; ++j)
    d[j] = camera[0] * r[j * 4] + camera[1] * r[j * 4 + 1] + camera[2] * r[j * 4 + 2];
}

TEST_F(FrameFiltering, BilinearViewOfAPhotographStaysWithinTheTexelsAroundEachPixel) {
  if (!std::filesystem::exists(kPhotograph)) GTEST_SKIP() << "blender-data is not installed";
  FloatImage latlong;
  std::string error;
  ASSERT_TRUE(LoadOpenExr(kPhotograph, latlong, nullptr, error)) << error;
  constexpr int kFace = 256;
  FloatImage cross;
  ASSERT_EQ(CrossFromLatLong(latlong, kFace, cross), 1);
  NormaliseEnvironment(cross);
  LayerSet layers(cross, kFace);
  ASSERT_TRUE(layers.Ok());
  layers.Bind();
  const std::vector<float> values = layers.Values(kFace);
  // About eight pixels per texel: a narrow view, magnified on every level.
  const float fovX = 0.6f;
  const float fovY = static_cast<float>(2.0 * std::atan(std::tan(fovX / 2.0) * kHeight / kWidth));
  struct View {
    float theta, phi;
  };
  const View views[] = {{0.0f, 0.0f}, {2.4f, 0.3f}, {-0.8f, -0.2f}, {0.785f, 0.62f}};
  for (const Filters& filters : {kAllFilters[0], kAllFilters[2], kAllFilters[3]}) {
    for (const View& view : views) {
      // Mid-tones at one half, then four times as bright: both layer pairs.
      const double target = AutoExposureTarget(cross, view.theta, view.phi, fovX, fovY);
      for (double gain : {1.0, 4.0, 0.05}) {
        SCOPED_TRACE(testing::Message() << filters.name << ", view " << view.theta << " " << view.phi
                                        << ", exposure " << gain * target);
        FrameState state = ManualFrame(view.theta, view.phi, std::min(1.0, gain * target));
        state.m_fovX = fovX;
        state.m_fovY = fovY;
        const Picture picture = Render(state, filters);
        const double e = state.m_exposure;
        int outside = 0, first = -1;
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            double d[3], s, t;
            PixelDirection(g_envViewMatrix, state.m_projMatrix, x, y, d);
            const int face = FaceOf(d, s, t);
            // The 3 × 3 texels around the nearest one hold the bilinear footprint.
            const int ci = std::clamp(static_cast<int>(s * kFace), 0, kFace - 1);
            const int cj = std::clamp(static_cast<int>(t * kFace), 0, kFace - 1);
            const uint32_t shown = picture[static_cast<size_t>(y) * kWidth + x];
            for (int k = 0; k < 3; ++k) {
              float low = 1, high = 0;
              for (int j = std::max(0, cj - 1); j <= std::min(kFace - 1, cj + 1); ++j) {
                for (int i = std::max(0, ci - 1); i <= std::min(kFace - 1, ci + 1); ++i) {
                  const float v = values[((static_cast<size_t>(face) * kFace + j) * kFace + i) * 3 + k];
                  low = std::min(low, v);
                  high = std::max(high, v);
                }
              }
              low = static_cast<float>(255.0 * std::min(1.0, 256.0 * e * low));
              high = static_cast<float>(255.0 * std::min(1.0, 256.0 * e * high));
              const int c = Channel(shown, k);
              if (c < low - 1.0 || c > high + 1.0) {
                ++outside;
                if (first < 0) first = y * kWidth + x;
                break;
              }
            }
          }
        }
        EXPECT_EQ(outside, 0) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
      }
    }
  }
}

TEST_F(FrameFiltering, CrossingAFaceEdgeMovesMonotonicallyFromOneColourToTheOther) {
  // Uniform faces whose values straddle the middle layer's saturation at
  // 1/16 and the coarse steps, channel by channel.
  constexpr int kFace = 64;
  const float faceValues[6][3] = {{0.0620f, 0.0040f, 0.300f},  {0.0700f, 0.0031f, 0.0610f},
                                  {0.0630f, 0.0080f, 0.0200f}, {0.0590f, 0.0625f, 0.0039f},
                                  {0.0100f, 0.0660f, 0.0630f}, {0.0625f, 0.0020f, 0.0645f}};
  const int cells[6][2] = {{0, 1}, {2, 1}, {1, 3}, {1, 1}, {1, 0}, {1, 2}};  // column, row
  FloatImage cross;
  cross.Allocate(3 * kFace, 4 * kFace);
  for (int row = 0; row < 4 * kFace; ++row) {
    for (int col = 0; col < 9 * kFace; ++col) cross.m_rows[row][col] = 0.0f;
  }
  for (int f = 0; f < 6; ++f) {
    for (int row = 0; row < kFace; ++row) {
      for (int col = 0; col < kFace; ++col) {
        float* p = cross.Pixel(cells[f][1] * kFace + row, cells[f][0] * kFace + col);
        for (int k = 0; k < 3; ++k) p[k] = std::pow(faceValues[f][k], 2.2f);
      }
    }
  }
  LayerSet layers(cross, kFace);
  ASSERT_TRUE(layers.Ok());
  layers.Bind();
  // Oblique views across edges and corners; the wide one minifies toward
  // its sides, so the level of detail changes along the way.
  struct View {
    float theta, phi, fovX;
  };
  const View views[] = {{0.785f, 0.0f, 1.4959965f},
                        {0.785f, 0.5f, 1.4959965f},
                        {2.356f, -0.3f, 2.7f},
                        {0.2f, 0.785f, 2.7f},
                        {-0.3f, -0.80f, 1.0f}};
  constexpr int kReach = 16;  // pixels on each side of an edge
  for (const Filters& filters : kAllFilters) {
    for (const View& view : views) {
      for (double e : {0.0625, 0.07, 0.05, 0.25}) {
        SCOPED_TRACE(testing::Message() << filters.name << ", view " << view.theta << " " << view.phi << " "
                                        << view.fovX << ", e " << e);
        FrameState state = ManualFrame(view.theta, view.phi, e);
        state.m_fovX = view.fovX;
        state.m_fovY = static_cast<float>(2.0 * std::atan(std::tan(view.fovX / 2.0) * kHeight / kWidth));
        const Picture picture = Render(state, filters);
        // Along rows, around every change of face: each channel moves one way
        // between the two faces' colours. Windows stop short of other edges.
        int reversals = 0, edges = 0;
        for (int y = 0; y < kHeight; y += 5) {
          std::vector<int> face(kWidth);
          for (int x = 0; x < kWidth; ++x) {
            double d[3], s, t;
            PixelDirection(g_envViewMatrix, state.m_projMatrix, x, y, d);
            face[x] = FaceOf(d, s, t);
          }
          for (int x = 1; x < kWidth; ++x) {
            if (face[x] == face[x - 1]) continue;
            ++edges;
            int lo = x - 1, hi = x;
            while (lo > 0 && x - lo < kReach && face[lo - 1] == face[x - 1]) --lo;
            while (hi + 1 < kWidth && hi - x + 1 < kReach && face[hi + 1] == face[x]) ++hi;
            for (int k = 0; k < 3; ++k) {
              int direction = 0;
              for (int n = lo + 1; n <= hi; ++n) {
                const int step = Channel(picture[static_cast<size_t>(y) * kWidth + n], k) -
                                 Channel(picture[static_cast<size_t>(y) * kWidth + n - 1], k);
                if (step == 0) continue;
                if (direction != 0 && (step > 0 ? 1 : -1) != direction) ++reversals;
                direction = step > 0 ? 1 : -1;
              }
            }
          }
        }
        EXPECT_GT(edges, 0);
        EXPECT_EQ(reversals, 0);
      }
    }
  }
}

// Pixels that differ from all eight of their neighbours.
int IsolatedPixels(const Picture& picture) {
  int count = 0;
  for (int y = 1; y + 1 < kHeight; ++y) {
    for (int x = 1; x + 1 < kWidth; ++x) {
      const uint32_t p = picture[static_cast<size_t>(y) * kWidth + x];
      bool alone = true;
      for (int dy = -1; dy <= 1 && alone; ++dy) {
        for (int dx = -1; dx <= 1 && alone; ++dx) {
          if ((dx != 0 || dy != 0) && picture[static_cast<size_t>(y + dy) * kWidth + x + dx] == p)
            alone = false;
        }
      }
      count += alone;
    }
  }
  return count;
}

// Under point filtering, as at start-up: a smooth bilinear picture differs
// from its neighbours everywhere, so the count means nothing there.
TEST_F(FrameFiltering, MipMappingAddsNoIsolatedPixelsToThePointFilteredMirrorTeapot) {
  ASSERT_TRUE(BindSampleEnvironment(256));
  const FloatImage& cross = m_cross;
  for (float rotation : {0.0f, 0.4f, 1.3f}) {
    for (float e : {0.25f, 1.0f, 4.0f}) {
      FrameState state = ManualFrame(0.3f, 0.1f, 0.0);
      state.m_exposureSliderPos = ExposureSliderPosition(
          e * AutoExposureTarget(cross, state.m_theta, state.m_phi, state.m_fovX, state.m_fovY));
      state.m_background = false;
      state.m_specularTeapot = true;
      state.m_rotation = rotation;
      const int off = IsolatedPixels(Render(state, kAllFilters[0]));
      const int on = IsolatedPixels(Render(state, kAllFilters[1]));
      SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", exposure " << state.m_exposure << ": "
                                      << on << " isolated pixels with mip-mapping, " << off << " without");
      EXPECT_LE(on, off);
    }
  }
}

}  // namespace
