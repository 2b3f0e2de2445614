// The peer of the frame benchmarks: Mesa's llvmpipe drawing a scene of the
// same content through fixed-function OpenGL into a 640 × 480 OSMesa buffer —
// the background cube with a 256 × 256 RGBA cube map of nine levels, a mirror
// teapot (reflection-vector lookups), a matte teapot (normal lookups) and the
// six faces of the slab, one cube lookup per pixel. Cameras, transforms and
// sizes follow bench/device_bench.cpp; nothing of ours is used but the
// teapot's patch table. Run with LP_NUM_THREADS set to the cores given to it
// (scripts/bench-vs-llvmpipe.sh runs both side by side); SKYVUE_LLVMPIPE_DUMP=
// FILE.ppm writes the last frame drawn.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d/teapot_patches.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// Nine levels take 256 down to 1 by halving; changing one constant means changing the other, or
// the mipmapped texture is incomplete.
constexpr int kFaceSize = 256, kLevels = 9;
// In radians. The tangents of the half angles are about 0.928 and 0.696, a ratio of 4 to 3 like
// 640 to 480, so pixels come out square.
constexpr float kFovX = 1.4959965f, kFovY = 1.2159357f;

// Row-vector 4 × 4 matrices, row-major: the memory layout OpenGL reads as a
// column-major matrix for column vectors, so they load as they stand.
struct Matrix {
  float m[4][4];
};

// With row vectors the product applies a first and then b. The result must start at zero because
// the inner loop accumulates into it.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  }
  return r;
}

Matrix Identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

Matrix Scaling(float x, float y, float z) {
  Matrix r = Identity();
  r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r = Identity();
  // Row vectors pick up the offset from the last row.
  r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
  return r;
}

// Rotation by angle a about axis 0 (x), 1 (y) or 2 (z), row-vector form.
Matrix Rotation(int axis, float a) {
  Matrix r = Identity();
  const float c = std::cos(a), s = std::sin(a);
  // Takes the other two axes in cyclic order, so a positive angle turns axis i toward axis j. For
  // axis 0 these are y and z, and a quarter turn takes (0, 1, 0) to (0, 0, 1).
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = c, r.m[i][j] = s, r.m[j][i] = -s, r.m[j][j] = c;
  return r;
}

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 CrossV(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Unit(V3 a) {
  const float l = std::sqrt(Dot(a, a));
  // A zero vector comes back unchanged instead of being divided by zero.
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

// Right-handed look-at (the camera looks along -z of its space).
Matrix LookAt(V3 eye, V3 at, V3 up) {
  // z points from the target back to the eye. The direction of view must not be parallel to up, or
  // the cross product below is zero and the matrix loses its axes.
  const V3 z = Unit(Sub(eye, at));
  const V3 x = Unit(CrossV(up, z));
  // Already unit length, since z and x are perpendicular unit vectors.
  const V3 y = CrossV(z, x);
  Matrix r = Identity();
  // The camera axes fill the columns, so multiplying a row vector by r takes its dot product with
  // each axis. The last row then moves the eye to the origin.
  r.m[0][0] = x.x, r.m[1][0] = x.y, r.m[2][0] = x.z;
  r.m[0][1] = y.x, r.m[1][1] = y.y, r.m[2][1] = y.z;
  r.m[0][2] = z.x, r.m[1][2] = z.y, r.m[2][2] = z.z;
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye);
  return r;
}

// For a pure rotation the transpose is the inverse, and that is how Texgen uses it. A matrix with
// translation or scaling could not be inverted this way.
Matrix Transposed(const Matrix& a) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  }
  return r;
}

// Six floats per vertex, interleaved; Draw's stride and offsets rely on this layout. Indices are
// 16 bits wide, so one mesh can address at most 65536 vertices.
struct Mesh {
  std::vector<float> vertices;  // x, y, z, nx, ny, nz
  std::vector<unsigned short> indices;
};

// The teapot as the device's shape makes it: eight divisions per patch side,
// y up, centred on its bounding box and scaled by 7/15 (seams not welded).
Mesh Teapot() {
  constexpr int kDivisions = 8;
  // Cubic Bernstein weights w and their derivatives d at t. At t = 0.5 the weights are 1/8, 3/8,
  // 3/8, 1/8 and the derivatives -0.75, -0.75, 0.75, 0.75; the weights sum to 1 and the
  // derivatives to 0.
  auto bernstein = [](float t, float w[4], float d[4]) {
    const float s = 1 - t;
    w[0] = s * s * s, w[1] = 3 * t * s * s, w[2] = 3 * t * t * s, w[3] = t * t * t;
    d[0] = -3 * s * s, d[1] = 3 * s * s - 6 * t * s, d[2] = 6 * t * s - 3 * t * t, d[3] = 3 * t * t;
  };
  Mesh mesh;
  // The bounds start inverted, so the first point replaces both.
  V3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
  for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
    // Number of vertices already stored. Each patch appends its own 81, and its indices count from
    // here.
    const unsigned base = static_cast<unsigned>(mesh.vertices.size() / 6);
    for (int a = 0; a <= kDivisions; ++a) {
      for (int b = 0; b <= kDivisions; ++b) {
        // A small step inside keeps the derivatives alive at the poles.
        const float u = std::fmin(std::fmax(a / float(kDivisions), 1e-3f), 1 - 1e-3f);
        const float v = std::fmin(std::fmax(b / float(kDivisions), 1e-3f), 1 - 1e-3f);
        float wu[4], du[4], wv[4], dv[4];
        bernstein(u, wu, du);
        bernstein(v, wv, dv);
        V3 p{0, 0, 0}, pu{0, 0, 0}, pv{0, 0, 0};
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) {
            const float* q = kTeapotControlPoints[kTeapotPatches[patch][r * 4 + c]];
            // Swapping with one sign flipped is a rotation, not a mirroring, so the patches keep
            // their handedness.
            const V3 point{q[0], q[2], -q[1]};  // z up to y up
            const float w = wu[r] * wv[c], wdu = du[r] * wv[c], wdv = wu[r] * dv[c];
            p = {p.x + w * point.x, p.y + w * point.y, p.z + w * point.z};
            pu = {pu.x + wdu * point.x, pu.y + wdu * point.y, pu.z + wdu * point.z};
            pv = {pv.x + wdv * point.x, pv.y + wdv * point.y, pv.z + wdv * point.z};
          }
        }
        // The normal is perpendicular to both tangents. The order of the operands decides which
        // side it points to; swapping them would negate it and change the cube lookups.
        const V3 n = Unit(CrossV(pv, pu));
        mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
      }
    }
    for (int a = 0; a < kDivisions; ++a) {
      for (int b = 0; b < kDivisions; ++b) {
        // Vertices lie in rows of nine, b running fastest, so j is the same column one row on. For
        // a = 1, b = 2, i is base + 11 and j is base + 20; the cell's two triangles share the
        // diagonal from i to j + 1.
        const unsigned i = base + a * (kDivisions + 1) + b;
        const unsigned j = i + kDivisions + 1;
        mesh.indices.insert(mesh.indices.end(),
                            {static_cast<unsigned short>(i), static_cast<unsigned short>(j),
                             static_cast<unsigned short>(j + 1), static_cast<unsigned short>(i),
                             static_cast<unsigned short>(j + 1), static_cast<unsigned short>(i + 1)});
      }
    }
  }
  // Can only be computed once all patches have widened the bounds.
  const V3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  // Steps over whole vertices and changes just the positions. A shift and a uniform scale leave
  // normal directions alone.
  for (size_t k = 0; k < mesh.vertices.size(); k += 6) {
    mesh.vertices[k] = (mesh.vertices[k] - centre.x) * (7.0f / 15.0f);
    mesh.vertices[k + 1] = (mesh.vertices[k + 1] - centre.y) * (7.0f / 15.0f);
    mesh.vertices[k + 2] = (mesh.vertices[k + 2] - centre.z) * (7.0f / 15.0f);
  }
  return mesh;
}

// The unit square in z = 0 as a 16 × 16 grid, normal +z.
Mesh Grid() {
  Mesh mesh;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j)
      mesh.vertices.insert(mesh.vertices.end(), {j / 15.0f - 0.5f, i / 15.0f - 0.5f, 0, 0, 0, 1});
  }
  // Sixteen vertices a side give 15 x 15 cells, 450 triangles. The first cell uses vertices 0, 16,
  // 17 and 1, 0, 17.
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < 15; ++j) {
      const unsigned short v = static_cast<unsigned short>(i * 16 + j);
      mesh.indices.insert(mesh.indices.end(),
                          {v, static_cast<unsigned short>(v + 16), static_cast<unsigned short>(v + 17),
                           static_cast<unsigned short>(v + 1), v, static_cast<unsigned short>(v + 17)});
    }
  }
  return mesh;
}

// The values double as benchmark arguments and as indices into SetFilter's table, so they must
// stay 0 to 2 in this order.
enum Filter { kNearest = 0, kBilinearMipNearest = 1, kTrilinear = 2 };

// Owns the OSMesa context, the pixel buffer it draws into and the scene's meshes. The constructor
// sets the state that stays fixed; Frame switches the rest between background and objects, so its
// steps depend on what the previous frame left behind.
class Peer {
 public:
  Peer() {
    m_context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    // One 32-bit RGBA pixel per element. The context keeps the pointer given to OSMesaMakeCurrent,
    // so the vector must not be resized afterwards.
    m_buffer.resize(static_cast<size_t>(kWidth) * kHeight);
    if (m_context == nullptr ||
        !OSMesaMakeCurrent(m_context, m_buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
      // A null context is what Ready() reports as failure. The GL calls below need a current
      // context, so the constructor stops here.
      m_context = nullptr;
      return;
    }
    glViewport(0, 0, kWidth, kHeight);
    MakeCubeMap();
    m_teapot = Teapot();
    m_grid = Grid();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // The texture colour replaces the fragment colour, so a pixel costs a cube lookup and no
    // lighting.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_LIGHTING);
    // Needed because the index lists mix windings; with culling on, half the background triangles
    // would vanish.
    glDisable(GL_CULL_FACE);
    // The mirror teapot is drawn over the matte one at identical depths. GL_LESS would reject its
    // pixels, and the matte teapot would stay visible.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
  }
  ~Peer() {
    if (m_context != nullptr) OSMesaDestroyContext(m_context);
  }
  bool Ready() const { return m_context != nullptr; }
  const char* Renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

  // The last frame as a binary PPM, bottom row last, to check the scene by eye.
  void Dump(const char* path) const {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
    // OSMesa stores the bottom row first while a PPM starts at the top, so rows are written in
    // reverse.
    for (int y = kHeight - 1; y >= 0; --y) {
      for (int x = 0; x < kWidth; ++x) {
        // On a little-endian machine red is the lowest byte of the pixel; alpha is dropped.
        const unsigned p = m_buffer[static_cast<size_t>(y) * kWidth + x];
        const unsigned char rgb[3] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p >> 16)};
        std::fwrite(rgb, 1, 3, file);
      }
    }
    std::fclose(file);
  }

  void SetFilter(Filter filter) {
    static const GLint kMin[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_LINEAR};
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, kMin[filter]);
    // Magnification has no mip levels to choose from, so both linear modes share GL_LINEAR.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter == kNearest ? GL_NEAREST : GL_LINEAR);
  }

  void Frame(bool full) {
    // Colour needs no clearing because the background cube covers the whole view. glClear obeys
    // the depth mask: DrawObjects leaves it on for the next full frame, while a background-only
    // frame leaves it off but writes no depth.
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    const float n = 0.01f, f = 20.0f;
    glLoadIdentity();
    // Near-plane edges are n times the tangent of half the angle, about 0.0093 across and 0.0070
    // up. glFrustum multiplies the current matrix, hence the identity before it.
    glFrustum(-n * std::tan(kFovX / 2), n * std::tan(kFovX / 2), -n * std::tan(kFovY / 2),
              n * std::tan(kFovY / 2), n, f);
    // Background: the cube around the camera, its directions as coordinates.
    const Matrix envView = LookAt({0, 0, 0}, {0.4f, 0.9f, -0.17f}, {0, 0, 1});
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&envView.m[0][0]);
    glMatrixMode(GL_TEXTURE);
    // The background's coordinates are cube directions already; a previous full frame left
    // Texgen's rotation in this matrix.
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Generation is still on after a full frame and would override the coordinate array.
    glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, kCube);
    // The normal array stays enabled throughout, so it needs a pointer valid for all eight corners
    // even though nothing here uses normals.
    glNormalPointer(GL_FLOAT, 0, kCube);
    glTexCoordPointer(3, GL_FLOAT, 0, kCube);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, kCubeIndices);
    // Left enabled, it would make Draw read kCube with indices far beyond its eight corners.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (full) DrawObjects(envView);
    // Waits until the rasterizer is done, so the timed loop covers the drawing and not just the
    // queueing of commands.
    glFinish();
  }

 private:
  void MakeCubeMap() {
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_texture);
    std::vector<unsigned> texels;
    for (int face = 0; face < 6; ++face) {
      for (int level = 0, size = kFaceSize; level < kLevels; ++level, size /= 2) {
        texels.resize(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
          for (int x = 0; x < size; ++x) {
            // v stays within 0.05 and 0.95, so red lies in 12 to 242 and the conversion to
            // unsigned never sees a negative. For r = 100, g is 700 & 0xFF = 188 and b is 155.
            // Every level computes the pattern in its own texel coordinates instead of averaging
            // the level above.
            const float v = 0.5f + 0.45f * std::sin(0.05f * x + face) * std::cos(0.07f * y);
            const unsigned r = static_cast<unsigned>(255 * v), g = (r * 7) & 0xFF, b = 255 - r;
            texels[static_cast<size_t>(y) * size + x] = r | g << 8 | b << 16 | 0xFF000000u;
          }
        }
        // The six face targets are consecutive enum values, so adding the face index selects one.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA8, size, size, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
      }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glEnable(GL_TEXTURE_CUBE_MAP);
  }

  void Texgen(GLint mode, const Matrix& envView) {
    for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S), glEnable(GL_TEXTURE_GEN_T), glEnable(GL_TEXTURE_GEN_R);
    // Eye-space vectors back to cube-map directions: the inverse rotation.
    const Matrix inverse = Transposed(envView);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(&inverse.m[0][0]);
    // DrawObjects loads the slab's matrices without choosing a mode again, so model-view must be
    // current on return.
    glMatrixMode(GL_MODELVIEW);
  }

  // Positions and normals are read from the mesh's own memory during the draw call, at a stride of
  // 24 bytes with the normal 12 bytes in. The matrices and texture generation must be set before.
  void Draw(const Mesh& mesh) {
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), mesh.vertices.data());
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), mesh.vertices.data() + 3);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                   mesh.indices.data());
  }

  void DrawObjects(const Matrix& envView) {
    const float rotation = 0.4f;
    // The quarter turn about x stands the y-up teapot on the scene's z axis; the spin about z
    // follows. In the other order it would spin about the wrong axis.
    const Matrix world = Multiply(Rotation(0, 1.5707964f), Rotation(2, rotation));
    const Matrix view = LookAt({2.0f, 4.5f, -0.85f}, {0, 0, 0}, {0, 0, 1});
    const Matrix modelView = Multiply(world, view);
    // Undoes the depth settings of the background pass.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&modelView.m[0][0]);
    Texgen(GL_NORMAL_MAP, envView);  // the matte teapot
    Draw(m_teapot);
    Texgen(GL_REFLECTION_MAP, envView);  // the mirror teapot, in the same place
    Draw(m_teapot);
    // One row per pair of opposite faces of a 1.92 x 0.48 x 4.32 slab: the z faces, the y faces,
    // then the x faces. The first two numbers stretch the unit grid before it is turned into
    // place. Reflection lookups stay on from the mirror teapot.
    const float size[3][3] = {{1.92f, 0.48f, 4.32f}, {1.92f, 4.32f, 0.48f}, {4.32f, 0.48f, 1.92f}};
    for (int pair = 0; pair < 3; ++pair) {
      for (float side : {-1.0f, 1.0f}) {
        const Matrix rotate = pair == 0 ? Identity() : Rotation(pair == 1 ? 0 : 1, 1.5707964f);
        // Each offset is half the slab's extent along that axis, such as 2.16 for 4.32.
        const Matrix move = Translation(pair == 2 ? side * 0.96f : 0, pair == 1 ? side * 0.24f : 0,
                                        pair == 0 ? side * 2.16f : 0);
        // Scale, turn and move build the slab around the origin; spinning after the move turns it
        // as a whole. The z scale of 1 keeps the grid's normal at unit length, as normalization is
        // not enabled.
        const Matrix face =
            Multiply(Multiply(Multiply(Multiply(Scaling(size[pair][0], size[pair][1], 1), rotate), move),
                              Rotation(2, rotation)),
                     view);
        glLoadMatrixf(&face.m[0][0]);
        Draw(m_grid);
      }
    }
  }

  // Bits 0, 1 and 2 of a corner's index make x, y and z negative: corner 6 is (1, -1, -1).
  static constexpr float kCube[24] = {1, 1, 1,  -1, 1, 1,  1, -1, 1,  -1, -1, 1,
                                      1, 1, -1, -1, 1, -1, 1, -1, -1, -1, -1, -1};
  static constexpr unsigned short kCubeIndices[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 0, 4, 2, 2, 6, 4,
                                                      1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 4, 5, 2, 3, 6, 3, 6, 7};
  OSMesaContext m_context = nullptr;
  std::vector<unsigned> m_buffer;
  GLuint m_texture = 0;
  Mesh m_teapot, m_grid;
};

// One context serves all the benchmarks. It is built on the first call, which Run makes before its
// timed loop.
Peer& GetPeer() {
  static Peer peer;
  return peer;
}

void Run(benchmark::State& state, bool full) {
  Peer& peer = GetPeer();
  if (!peer.Ready()) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  peer.SetFilter(static_cast<Filter>(state.range(0)));
  for (auto _ : state) peer.Frame(full);
  state.SetLabel(peer.Renderer());
  // Runs after timing, and each run overwrites the file, so the last benchmark's picture remains.
  if (const char* path = std::getenv("SKYVUE_LLVMPIPE_DUMP")) peer.Dump(path);
}

void BM_LlvmpipeFrameBackground(benchmark::State& state) { Run(state, false); }
void BM_LlvmpipeFrameFull(benchmark::State& state) { Run(state, true); }

}  // namespace

// Argument: 0 nearest (nearest mip level), 1 bilinear with the nearest mip
// level (our "Bilinear" with "Mip Map"), 2 trilinear.
BENCHMARK(BM_LlvmpipeFrameBackground)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed because llvmpipe rasterizes on its own threads, whose work the calling
// thread's CPU time would miss.
BENCHMARK(BM_LlvmpipeFrameFull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
