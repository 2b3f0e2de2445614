// Frame rendering on the software device at 640 × 480 with 256 × 256 cube
// faces of nine levels, issuing the draws the frame renderer issues: the
// background cube through the exposure stages, the two teapots with
// texture-coordinate generation and the six monolith faces. The argument is
// the device's thread count.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/parallel_for.h"
#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"
#include "render/exposure_stages.h"

namespace {

// One cube map per precision step of the same picture: index 0 takes the fine byte, 1 the middle
// one and 2 the coarse one, as MakeLayers fills them.
struct Layers {
  IDirectDrawSurface7* layer[3] = {};
};

// Everything the draws need, built once by GetScene. Vertices live in device buffers, while the
// index lists stay here because each DrawIndexedPrimitiveVB call is handed a pointer to them.
struct Scene {
  ID3DXContext* context = nullptr;
  IDirect3DDevice7* device = nullptr;
  Layers specular, diffuse;
  IDirect3DVertexBuffer7* cube = nullptr;
  WORD cubeIndices[36] = {};
  IDirect3DVertexBuffer7* grid = nullptr;
  // 15 x 15 cells of two triangles each: 225 x 6 = 1350.
  WORD gridIndices[1350] = {};
  ID3DXSimpleShape* teapot = nullptr;
};

// A smooth, busy environment whose values, at the benchmark's exposure,
// span the displayed range without saturating, as real maps do.
Layers MakeLayers(IDirect3DDevice7* device, float scale) {
  Layers layers;
  for (int i = 0; i < 3; ++i) {
    DWORD w = 256, h = 256, levels = 9;
    D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
    D3DXCreateCubeMapTexture(device, nullptr, 0, 0, &w, &h, &format, nullptr, &layers.layer[i], &levels);
    auto* root = d3dsoft::AsSoftSurface(layers.layer[i]);
    for (int face = 0; face < 6; ++face) {
      // Every mip level is filled from its own x and y instead of being averaged from the level
      // above, so the small levels are as busy as the large ones.
      for (d3dsoft::SoftSurface* s = root->Face(face); s != nullptr; s = s->NextLevel()) {
        for (int y = 0; y < s->Height(); ++y) {
          for (int x = 0; x < s->Width(); ++x) {
            // The bracket stays within 0.05 to 0.95, so with scale 0.013 v runs from about 0.0007
            // to 0.0124.
            const float v = scale * (0.5f + 0.45f * std::sin(0.05f * x + face) * std::cos(0.07f * y));
            // Splits v into steps of 1/65536, 1/4096 and 1/256. For v = 0.0065: 425 & 0xFF gives
            // fine 169, 26 & 0xF0 gives middle 16, and coarse is 1. The fine byte wraps round; the
            // other two stop at 255.
            const int fine = static_cast<int>(65536 * v) & 0xFF;
            const int n = static_cast<int>(4096 * v);
            const int middle = n > 255 ? 255 : (n & 0xF0);
            const int coarse = std::min(255, static_cast<int>(256 * v));
            const int byte = i == 0 ? fine : i == 1 ? middle : coarse;
            // The multiplication copies the byte into the three colour channels, so 0xA9 becomes
            // 0xA9A9A9. Rows are stepped by the pitch, which need not equal the width.
            s->Texels()[y * s->PitchTexels() + x] = static_cast<uint32_t>(byte * 0x10101);
          }
        }
      }
    }
  }
  return layers;
}

IDirect3DVertexBuffer7* MakeBuffer(ID3DXContext* context, DWORD fvf, DWORD count) {
  IDirect3D7* d3d = context->GetD3D();
  D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, fvf, count};
  IDirect3DVertexBuffer7* buffer = nullptr;
  d3d->CreateVertexBuffer(&desc, &buffer, 0);
  // Gives back the reference taken by GetD3D; the buffer itself goes to the caller.
  d3d->Release();
  return buffer;
}

// Builds the scene on the first call and returns the same one afterwards. Both benchmarks call it
// before their timing loop, so the set-up is not measured.
Scene& GetScene() {
  static Scene scene = [] {
    Scene s;
    D3DXInitialize();
    D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT, 0, 0,
                        640, 480, D3DX_DEFAULT, &s.context);
    s.device = s.context->GetD3DDevice();
    // The two triangles of a cube face wind in opposite directions (0,1,2 and 1,2,3), so culling
    // would remove half of each face.
    s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    s.specular = MakeLayers(s.device, 0.013f);
    s.diffuse = MakeLayers(s.device, 0.02f);
    s.cube = MakeBuffer(s.context, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 8);
    float* v = nullptr;
    s.cube->Lock(DDLOCK_WAIT, reinterpret_cast<void**>(&v), nullptr);
    for (int k = 0; k < 8; ++k) {
      // The same three numbers are written as position, normal and 3D texture coordinate, nine
      // floats per vertex, which must match the vertex format above. Bits 0, 1 and 2 of k pick the
      // signs: k = 5 gives (-1, 1, -1). As the coordinate equals the position, each point looks up
      // its own direction from the centre.
      for (int a = 0; a < 3; ++a) {
        *v++ = (k & 1) ? -1.f : 1.f;
        *v++ = (k & 2) ? -1.f : 1.f;
        *v++ = (k & 4) ? -1.f : 1.f;
      }
    }
    s.cube->Unlock();
    const WORD cube[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 0, 4, 2, 2, 6, 4,
                           1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 4, 5, 2, 3, 6, 3, 6, 7};
    std::copy(cube, cube + 36, s.cubeIndices);
    s.grid = MakeBuffer(s.context, D3DFVF_XYZ | D3DFVF_NORMAL, 256);
    s.grid->Lock(DDLOCK_WAIT, reinterpret_cast<void**>(&v), nullptr);
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 16; ++j) {
        *v++ = j / 15.0f - 0.5f, *v++ = i / 15.0f - 0.5f, *v++ = 0, *v++ = 0, *v++ = 0, *v++ = 1;
      }
    }
    s.grid->Unlock();
    WORD* index = s.gridIndices;
    // The extra step of vertex in the outer loop skips the last column, which starts no cell: row
    // 0 uses 0 to 14 and row 1 begins at 16. The last cell starts at 238 and reaches 238 + 17 =
    // 255, the last vertex.
    for (int i = 1, vertex = 0; i < 16; ++i, ++vertex) {
      for (int k = 1; k < 16; ++k, ++vertex) {
        const WORD six[6] = {WORD(vertex),     WORD(vertex + 16), WORD(vertex + 17),
                             WORD(vertex + 1), WORD(vertex),      WORD(vertex + 17)};
        index = std::copy(six, six + 6, index);
      }
    }
    D3DXCreateTeapot(s.device, 0, &s.teapot);
    return s;
  }();
  return scene;
}

// The viewer's own exposure set-up with the layer-pair rule for effective
// exposure e, at the start-up filters (point, point mip).
void SetupExposure(IDirect3DDevice7* d, float e, const Layers& layers, BOOL depthTest) {
  SetupLayerPair(d, e, layers.layer, depthTest);
}

// The background uses this value whole; the diffuse teapot takes half of it (0.15) and the
// specular one 0.8 of it (0.24).
constexpr float kExposure = 0.3f;

// Steps 1 to 11 of a frame: matrices, clear and the background cube.
void DrawBackground(Scene& s, D3DXMATRIX& envView) {
  IDirect3DDevice7* d = s.device;
  D3DXMATRIX projection;
  // The two tangents are about 0.696 and 0.928; their ratio 0.75 is 480 / 640.
  D3DXMatrixPerspectiveFov(&projection, 1.2159357f, std::tan(1.2159357f / 2) / std::tan(1.4959965f / 2),
                           0.01f, 20.0f);
  d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  const D3DXVECTOR3 eye{-0.4f, -0.9f, 0.17f}, at{0, 0, 0}, up{0, 0, 1};
  D3DXMatrixLookAtLH(&envView, &eye, &at, &up);
  // With the translation removed only the rotation is left, which keeps the cube centred on the
  // eye.
  envView._41 = envView._42 = envView._43 = 0;
  d->SetTransform(D3DTRANSFORMSTATE_VIEW, &envView);
  // Only depth is cleared: the cube surrounds the eye and paints over the old colours.
  s.context->Clear(D3DCLEAR_ZBUFFER);
  // The cube is less than two units away, nearer than the objects at about five, so writing its
  // depth would hide them.
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  // Turns off the texture matrices SetObjectTexgen set in the previous frame, so the cube's own
  // coordinates are used unturned.
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->BeginScene();
  SetupExposure(d, kExposure, s.specular, FALSE);
  d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, s.cube, 0, 8, s.cubeIndices, 36, 0);
}

// Makes an object look up the cube maps by a generated normal or reflection vector. That vector is
// in camera space, so the inverse of envView turns it back into the environment's axes. Both
// stages get the same matrix and mode because the two layers must be sampled in the same
// direction.
void SetObjectTexgen(IDirect3DDevice7* d, const D3DXMATRIX& envView, DWORD texgen) {
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &envView);
  d->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &inverse);
  d->SetTransform(D3DTRANSFORMSTATE_TEXTURE1, &inverse);
  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, texgen);
    d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  }
}

// Depth testing and writing on, blending off. A higher bias brings a surface forward among others
// at equal depth.
void Opaque(IDirect3DDevice7* d, DWORD bias) {
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRENDERSTATE_ZBIAS, bias);
}

void BM_RenderFrameBackground(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  Scene& s = GetScene();
  D3DXMATRIX envView;
  for (auto _ : state) {
    DrawBackground(s, envView);
    s.device->EndScene();
  }
  SetThreadCount(0);
}
BENCHMARK(BM_RenderFrameBackground)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RenderFrameFull(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  Scene& s = GetScene();
  IDirect3DDevice7* d = s.device;
  D3DXMATRIX envView;
  const float rotation = 0.4f;
  for (auto _ : state) {
    DrawBackground(s, envView);
    D3DXMATRIX quarter, turn, world, view;
    const D3DXVECTOR3 xAxis{1, 0, 0};
    D3DXMatrixRotationAxis(&quarter, &xAxis, 1.5707964f);
    D3DXMatrixRotationZ(&turn, rotation);
    // The left matrix applies first: the quarter turn takes the y axis to z, the up axis here, and
    // only then does the object rotate about z.
    D3DXMatrixMultiply(&world, &quarter, &turn);
    d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    // The background's eye times -5, so it lies on the same line through the origin.
    const D3DXVECTOR3 eye{2.0f, 4.5f, -0.85f}, at{0, 0, 0}, up{0, 0, 1};
    D3DXMatrixLookAt(&view, &eye, &at, &up);
    d->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    // Diffuse teapot, then the opaque specular teapot.
    SetupExposure(d, 0.5f * kExposure, s.diffuse, FALSE);
    Opaque(d, 0);
    SetObjectTexgen(d, envView, D3DTSS_TCI_CAMERASPACENORMAL);
    s.teapot->Draw();
    SetupExposure(d, 0.8f * kExposure, s.specular, FALSE);
    // This teapot has exactly the diffuse one's shape and place, so bias 1 puts it in front.
    Opaque(d, 1);
    SetObjectTexgen(d, envView, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    s.teapot->Draw();
    // Monolith: six faces of the grid, each pair through its own set-up.
    Opaque(d, 1);
    SetObjectTexgen(d, envView, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // Per pair, the first two numbers are the face's width and height before it is turned; the
    // third is the box's extent along the pair's axis, and half of it is the move below (4.32 / 2
    // = 2.16).
    const float size[3][3] = {{1.92f, 0.48f, 4.32f}, {1.92f, 4.32f, 0.48f}, {4.32f, 0.48f, 1.92f}};
    for (int pair = 0; pair < 3; ++pair) {
      // TRUE here, unlike the teapots, because no Opaque call follows inside the loop.
      SetupExposure(d, 0.2f + 0.1f * pair, s.specular, TRUE);
      for (DWORD stage = 0; stage < 2; ++stage) {
        d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
      }
      for (float side : {-1.0f, 1.0f}) {
        D3DXMATRIX scale, rotate, move, spin, a, b, faceWorld;
        D3DXMatrixScaling(&scale, size[pair][0], size[pair][1], 1);
        if (pair == 0) {
          D3DXMatrixIdentity(&rotate);
        } else if (pair == 1) {
          D3DXMatrixRotationX(&rotate, 1.5707964f);
        } else {
          D3DXMatrixRotationY(&rotate, 1.5707964f);
        }
        D3DXMatrixTranslation(&move, pair == 2 ? side * 0.96f : 0, pair == 1 ? side * 0.24f : 0,
                              pair == 0 ? side * 2.16f : 0);
        D3DXMatrixRotationZ(&spin, rotation);
        // The order matters: the unit grid is sized, turned to face its axis, moved out to the
        // box's surface, then spun with the whole box. Spinning before the move would push the
        // side faces along unrotated axes and pull the box apart.
        D3DXMatrixMultiply(&a, &scale, &rotate);
        D3DXMatrixMultiply(&b, &a, &move);
        D3DXMatrixMultiply(&faceWorld, &b, &spin);
        d->SetTransform(D3DTRANSFORMSTATE_WORLD, &faceWorld);
        d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, s.grid, 0, 256, s.gridIndices, 1350, 0);
      }
    }
    d->EndScene();
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  }
  SetThreadCount(0);
}
BENCHMARK(BM_RenderFrameFull)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
