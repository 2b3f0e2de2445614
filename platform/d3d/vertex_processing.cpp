// Vertex transform, lighting and texture-coordinate generation (see vertex_processing.h).
#include "platform/d3d/vertex_processing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/pipeline_math.h"

namespace d3dsoft {
namespace {

// Reads vertices straight from their packed bytes and fills one ClipVertex for each.
// ProcessVertices drives the work: it transforms the position, unpacks the colours, finds the
// camera-space position and normal when they are needed, then calls Light or copies the vertex
// colours. Last it runs GenerateCoordinates for each texture unit that does not share its
// varyings. Colours take varyings 0 to 6, and a unit's three coordinates start at its own varying
// index. Nothing carries over from one vertex to the next.
D3DCOLORVALUE ReadColor(const BYTE* p) {
  DWORD c;
  std::memcpy(&c, p, 4);
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

D3DVECTOR ReadVector(const BYTE* p) {
  D3DVECTOR v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Both comparisons are false for a NaN, so it comes out as 0 rather than spreading into the
// colours.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

D3DCOLORVALUE MaterialColor(DWORD source, const D3DCOLORVALUE& material, const D3DCOLORVALUE& diffuse,
                            const D3DCOLORVALUE& specular) {
  if (source == D3DMCS_COLOR1) return diffuse;
  if (source == D3DMCS_COLOR2) return specular;
  return material;
}

// Works in camera space and sums the lights into three accumulators before any material colour is
// applied. The result is seven floats: the lit colour with alpha in out[0] to out[3], the specular
// colour in out[4] to out[6].
void Light(const DerivedState& d, const D3DVECTOR& position, const D3DVECTOR& normal,
           const D3DCOLORVALUE& vertexDiffuse, const D3DCOLORVALUE& vertexSpecular, float* out) {
  const D3DMATERIAL7& m = d.material;
  const D3DCOLORVALUE md = MaterialColor(d.diffuseSource, m.diffuse, vertexDiffuse, vertexSpecular);
  const D3DCOLORVALUE ma = MaterialColor(d.ambientSource, m.ambient, vertexDiffuse, vertexSpecular);
  const D3DCOLORVALUE ms = MaterialColor(d.specularSource, m.specular, vertexDiffuse, vertexSpecular);
  const D3DCOLORVALUE me = MaterialColor(d.emissiveSource, m.emissive, vertexDiffuse, vertexSpecular);
  float ambient[3] = {d.globalAmbient.r, d.globalAmbient.g, d.globalAmbient.b};
  float diffuse[3] = {0, 0, 0};
  float specular[3] = {0, 0, 0};
  const D3DVECTOR n = d.normalizeNormals ? Normalized(normal) : normal;
  const D3DVECTOR toEye =
      d.localViewer ? Normalized(D3DVECTOR{-position.x, -position.y, -position.z}) : D3DVECTOR{0, 0, 1};
  for (int i = 0; i < d.lightCount; ++i) {
    const DirectionalTerm& l = d.lights[i];
    D3DVECTOR toLight = l.toLight;
    float attenuation = 1.0f;
    // Directional lights skip this block and keep their stored direction with an attenuation of 1.
    if (l.type != D3DLIGHT_DIRECTIONAL) {
      const D3DVECTOR delta{l.position.x - position.x, l.position.y - position.y, l.position.z - position.z};
      const float distance = std::sqrt(Dot3(delta, delta));
      // Beyond its range a light adds nothing at all, not even its ambient part.
      if (distance > l.range) continue;
      // A vertex exactly at the light gets a zero direction instead of a division by zero. Its N·L
      // is then 0, so just the ambient part reaches it.
      toLight = distance > 0.0f ? D3DVECTOR{delta.x / distance, delta.y / distance, delta.z / distance}
                                : D3DVECTOR{0, 0, 0};
      const float denominator = l.att0 + l.att1 * distance + l.att2 * distance * distance;
      // With att0 = 1, att1 = 0, att2 = 0.25 and a distance of 2 the denominator is 2 and the
      // attenuation 0.5.
      attenuation = denominator > 0.0f ? 1.0f / denominator : 1.0f;
      if (l.type == D3DLIGHT_SPOT) {
        const float rho = -Dot3(toLight, l.direction);
        if (rho <= l.cosHalfPhi) continue;
        // Between the inner and outer cone the light fades. With cosines 0.9 and 0.5 and rho =
        // 0.7, t is 0.5, and a falloff of 2 makes that 0.25. The second test keeps the divisor
        // above zero when both cones coincide.
        if (rho < l.cosHalfTheta && l.cosHalfTheta > l.cosHalfPhi) {
          const float t = (rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi);
          attenuation *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
        }
      }
    }
    // Added before the N·L test, so surfaces turned away from the light still receive its ambient
    // part.
    ambient[0] += l.ambient.r * attenuation;
    ambient[1] += l.ambient.g * attenuation;
    ambient[2] += l.ambient.b * attenuation;
    const float nDotL = Dot3(n, toLight);
    if (nDotL <= 0.0f) continue;
    diffuse[0] += l.diffuse.r * nDotL * attenuation;
    diffuse[1] += l.diffuse.g * nDotL * attenuation;
    diffuse[2] += l.diffuse.b * nDotL * attenuation;
    // A power of 0 would make pow return 1 for every angle and spread the highlight over the whole
    // lit side, so it turns specular off.
    if (d.specularEnable && m.power > 0.0f) {
      const D3DVECTOR half =
          Normalized(D3DVECTOR{toLight.x + toEye.x, toLight.y + toEye.y, toLight.z + toEye.z});
      const float nDotH = Dot3(n, half);
      if (nDotH > 0.0f) {
        const float s = std::pow(nDotH, m.power) * attenuation;
        specular[0] += l.specular.r * s;
        specular[1] += l.specular.g * s;
        specular[2] += l.specular.b * s;
      }
    }
  }
  // Clamping waits until all lights are summed, so a sum above 1 can still be scaled down by a
  // dark material.
  out[0] = Clamp01(me.r + ma.r * ambient[0] + md.r * diffuse[0]);
  out[1] = Clamp01(me.g + ma.g * ambient[1] + md.g * diffuse[1]);
  out[2] = Clamp01(me.b + ma.b * ambient[2] + md.b * diffuse[2]);
  // Alpha comes from the diffuse source alone; the lights do not change it.
  out[3] = Clamp01(md.a);
  out[4] = Clamp01(ms.r * specular[0]);
  out[5] = Clamp01(ms.g * specular[1]);
  out[6] = Clamp01(ms.b * specular[2]);
}

void GenerateCoordinates(const TextureUnit& unit, const FvfLayout& layout, const BYTE* vertex,
                         const D3DVECTOR& position, const D3DVECTOR& normal, bool localViewer, float* out) {
  // These defaults stand when the vertex has no coordinate set of the requested number.
  float c[4] = {0, 0, 0, 1};
  switch (unit.coordMode) {
    case D3DTSS_TCI_CAMERASPACENORMAL:
      c[0] = normal.x, c[1] = normal.y, c[2] = normal.z;
      break;
    case D3DTSS_TCI_CAMERASPACEPOSITION:
      c[0] = position.x, c[1] = position.y, c[2] = position.z;
      break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: {
      const D3DVECTOR n = Normalized(normal);
      const D3DVECTOR i = localViewer ? Normalized(position) : D3DVECTOR{0, 0, 1};
      // With n = (0, 0, -1) and i = (0, 0, 1) the dot product is -1 and the result is (0, 0, -1),
      // straight back to the viewer.
      const float twoNDotI = 2.0f * Dot3(n, i);
      c[0] = i.x - twoNDotI * n.x, c[1] = i.y - twoNDotI * n.y, c[2] = i.z - twoNDotI * n.z;
      break;
    }
    default:
      if (unit.coordSet < layout.texCount) {
        const int size = layout.texSize[unit.coordSet];
        std::memcpy(c, vertex + layout.texOffset[unit.coordSet], 4 * size);
        // A missing third coordinate reads as 0 and a missing fourth as 1.
        if (size < 3) c[2] = 0.0f;
        if (size < 4) c[3] = 1.0f;
        if (size < 2) c[1] = 0.0f;
      }
      break;
  }
  // The low byte holds the coordinate count; the projection flag lies above it and is tested
  // separately.
  const DWORD count = unit.transformFlags & 0xFF;
  if (count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4) {
    const Vec4f t = TransformPoint(unit.transform, c[0], c[1], c[2], c[3]);
    c[0] = t.x, c[1] = count >= 2 ? t.y : 0.0f, c[2] = count >= 3 ? t.z : 0.0f;
    c[3] = count == 4 ? t.w : 1.0f;
    if ((unit.transformFlags & D3DTTFF_PROJECTED) && c[3] != 0.0f) {
      // The last transformed coordinate divides the others.
      const float q = count == 4 ? c[3] : count == 3 ? c[2] : c[1];
      // A count of 3 with (2, 4, 2) gives (1, 2, 2): the divisor itself stays as it was. A zero
      // divisor leaves the coordinates undivided.
      if (q != 0.0f) {
        c[0] /= q;
        if (count >= 3) c[1] /= q;
        if (count == 4) c[2] /= q;
      }
    }
  }
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
}

}  // namespace

void ProcessVertices(const DerivedState& d, const BYTE* vertices, int count, ClipVertex* out) {
  const FvfLayout& layout = d.layout;
  const D3DCOLORVALUE white{1, 1, 1, 1};
  const D3DCOLORVALUE black{0, 0, 0, 0};
  for (int v = 0; v < count; ++v) {
    const BYTE* src = vertices + static_cast<size_t>(v) * layout.stride;
    ClipVertex& o = out[v];
    const D3DVECTOR p = ReadVector(src);
    const Vec4f clip = TransformPoint(d.worldViewProjection, p.x, p.y, p.z);
    o.clip[0] = clip.x, o.clip[1] = clip.y, o.clip[2] = clip.z, o.clip[3] = clip.w;
    const D3DCOLORVALUE vertexDiffuse =
        layout.diffuseOffset >= 0 ? ReadColor(src + layout.diffuseOffset) : white;
    const D3DCOLORVALUE vertexSpecular =
        layout.specularOffset >= 0 ? ReadColor(src + layout.specularOffset) : black;
    D3DVECTOR camera{0, 0, 0};
    D3DVECTOR normal{0, 0, 0};
    // When neither condition holds, both vectors stay zero and the second transform is saved. A
    // layout without normals also leaves the normal zero, so N·L is 0 and no diffuse or specular
    // light is added.
    if (d.needNormals || d.unitCount > 0) {
      const Vec4f c = TransformPoint(d.worldView, p.x, p.y, p.z);
      camera = {c.x, c.y, c.z};
      if (layout.normalOffset >= 0) {
        const D3DVECTOR n = ReadVector(src + layout.normalOffset);
        normal = TransformDirection(d.normalMatrix, n.x, n.y, n.z);
      }
    }
    if (d.lighting) {
      Light(d, camera, normal, vertexDiffuse, vertexSpecular, o.varying);
    } else {
      o.varying[0] = vertexDiffuse.r, o.varying[1] = vertexDiffuse.g;
      o.varying[2] = vertexDiffuse.b, o.varying[3] = vertexDiffuse.a;
      o.varying[4] = vertexSpecular.r, o.varying[5] = vertexSpecular.g, o.varying[6] = vertexSpecular.b;
    }
    for (int u = 0; u < d.unitCount; ++u) {
      const TextureUnit& unit = d.units[u];
      // Such a unit has no output of its own to fill, so generating its coordinates would be
      // repeated work.
      if (unit.sharedVarying) continue;
      GenerateCoordinates(unit, layout, src, camera, normal, d.localViewer, o.varying + unit.varying);
    }
  }
}

}  // namespace d3dsoft
