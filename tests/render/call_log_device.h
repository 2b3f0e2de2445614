// A Direct3D 7 device for tests that does nothing but write every call, in
// order, as one line of text: "SetTextureStageState(1, COLOROP, 6)". Floats
// are printed with 9 significant digits, enough to tell any two apart.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/api/d3d.h"

// Turns device calls into lines of text that a test can search or compare. Each setter, draw or
// scene call formats its arguments with the static helpers and hands the line to the private Log,
// which appends it to the public vector and reports success. No state is kept besides that vector,
// so the getters have nothing to return and leave their output arguments unwritten; a caller must
// not read them. Arguments are separated by a comma and a space, while the parts of a colour,
// vector or matrix are separated by spaces alone.
class CallLogDevice : public IDirect3DDevice7 {
 public:
  // Oldest call first. Nothing here empties it, so a test that wants only the calls of one set-up
  // uses a fresh device or clears it first.
  std::vector<std::string> calls;

  static std::string Float(float v) {
    // The longest finite texts, such as -1.17549435e-38, take 15 characters, well within the 32.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
  }
  static std::string Colour(const D3DCOLORVALUE& c) {
    return "(" + Float(c.r) + " " + Float(c.g) + " " + Float(c.b) + " " + Float(c.a) + ")";
  }
  static std::string Vector(const D3DVECTOR& v) {
    return "(" + Float(v.x) + " " + Float(v.y) + " " + Float(v.z) + ")";
  }
  // Addresses can differ from run to run, so such lines compare only within one run. Null gets a
  // fixed word because the text %p gives for it depends on the C library.
  static std::string Pointer(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return p == nullptr ? "null" : text;
  }
  // States without a case come out as their decimal number, so they still give distinct keys in
  // the log.
  static std::string StageStateName(D3DTEXTURESTAGESTATETYPE state) {
    switch (state) {
      case D3DTSS_COLOROP: return "COLOROP";
      case D3DTSS_COLORARG1: return "COLORARG1";
      case D3DTSS_COLORARG2: return "COLORARG2";
      case D3DTSS_ALPHAOP: return "ALPHAOP";
      case D3DTSS_ALPHAARG1: return "ALPHAARG1";
      case D3DTSS_ALPHAARG2: return "ALPHAARG2";
      case D3DTSS_TEXCOORDINDEX: return "TEXCOORDINDEX";
      case D3DTSS_ADDRESS: return "ADDRESS";
      case D3DTSS_MAGFILTER: return "MAGFILTER";
      case D3DTSS_MINFILTER: return "MINFILTER";
      case D3DTSS_MIPFILTER: return "MIPFILTER";
      default: return std::to_string(static_cast<DWORD>(state));
    }
  }

  // References are not counted: Release never destroys the object, so a test can keep the device
  // on the stack.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT BeginScene() override { return Log("BeginScene()"); }
  HRESULT EndScene() override { return Log("EndScene()"); }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override {
    std::string text = "SetTransform(" + std::to_string(static_cast<DWORD>(state));
    // Walks the sixteen floats from _11 onwards, row by row, relying on the matrix members lying
    // next to each other in memory.
    for (int i = 0; i < 16; ++i) text += (i == 0 ? ", " : " ") + Float((&m->_11)[i]);
    return Log(text + ")");
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return Log("GetTransform()"); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    char text[64];
    // The longest possible result, two full 32-bit numbers, is 38 characters, so the 64-byte
    // buffer cannot cut it short.
    std::snprintf(text, sizeof text, "SetRenderState(%u, 0x%X)", static_cast<unsigned>(state),
                  static_cast<unsigned>(value));
    return Log(text);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return Log("GetRenderState()"); }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
    // The value must stay last, after the final comma: the exposure tests split there, so
    // "SetTextureStageState(0, MAGFILTER, 2)" becomes the key "SetTextureStageState(0, MAGFILTER"
    // and the value "2)".
    return Log("SetTextureStageState(" + std::to_string(stage) + ", " + StageStateName(state) + ", " +
               std::to_string(value) + ")");
  }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
    return Log("GetTextureStageState()");
  }
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override {
    return Log("SetTexture(" + std::to_string(stage) + ", " + Pointer(texture) + ")");
  }
  HRESULT GetTexture(DWORD, IDirectDrawSurface7**) override { return Log("GetTexture()"); }
  HRESULT SetMaterial(D3DMATERIAL7* m) override {
    // The fields are turned into text during the call, so the caller may reuse the structure
    // afterwards. The pointer must not be null.
    return Log("SetMaterial(diffuse " + Colour(m->diffuse) + ", ambient " + Colour(m->ambient) + ", specular " +
               Colour(m->specular) + ", emissive " + Colour(m->emissive) + ", power " + Float(m->power) + ")");
  }
  HRESULT GetMaterial(D3DMATERIAL7*) override { return Log("GetMaterial()"); }
  HRESULT SetLight(DWORD index, D3DLIGHT7* l) override {
    // Falloff, attenuation and the spot angles are left out, so two lights that differ only in
    // those give the same line.
    return Log("SetLight(" + std::to_string(index) + ", type " + std::to_string(static_cast<DWORD>(l->dltType)) +
               ", diffuse " + Colour(l->dcvDiffuse) + ", specular " + Colour(l->dcvSpecular) + ", ambient " +
               Colour(l->dcvAmbient) + ", position " + Vector(l->dvPosition) + ", direction " +
               Vector(l->dvDirection) + ", range " + Float(l->dvRange) + ")");
  }
  HRESULT LightEnable(DWORD index, BOOL enable) override {
    return Log("LightEnable(" + std::to_string(index) + ", " + std::to_string(enable) + ")");
  }
  HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD startVertex,
                                 DWORD numVertices, WORD*, DWORD indexCount, DWORD flags) override {
    // The index pointer is ignored and only the count is logged, so a test cannot tell two index
    // lists of equal length apart.
    return Log("DrawIndexedPrimitiveVB(" + std::to_string(static_cast<DWORD>(type)) + ", " + Pointer(buffer) +
               ", " + std::to_string(startVertex) + ", " + std::to_string(numVertices) + ", " +
               std::to_string(indexCount) + ", " + std::to_string(flags) + ")");
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void*, DWORD vertexCount, WORD*,
                               DWORD indexCount, DWORD flags) override {
    return Log("DrawIndexedPrimitive(" + std::to_string(static_cast<DWORD>(type)) + ", " + std::to_string(fvf) +
               ", " + std::to_string(vertexCount) + ", " + std::to_string(indexCount) + ", " +
               std::to_string(flags) + ")");
  }

 private:
  HRESULT Log(std::string text) {
    calls.push_back(std::move(text));
    return D3D_OK;
  }
};
