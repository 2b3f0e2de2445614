// One Direct3D frame of the viewer: projection and camera from the angles,
// the exposure by one of three modes, then the background cube, the diffuse
// and specular teapots and the monolith, each after its exposure set-up.
//
// Conventions: world z is up; the environment view looks from the origin
// along v = (-d.y, -d.x, d.z) for the view direction d (cube-map space
// exchanges and negates x and y); row-vector matrices, right-handed
// projection. The window's controls are read into and written back from a
// FrameState by the window's handler. Held by tests/render/frame_renderer_test.cpp.
#pragma once

#include <string>

#include "core/vec3.h"
#include "platform/d3d/d3dx.h"

// Phase of the sine-wave exposure and the smoothed step of the automatic one,
// kept between frames; both start at 0.
extern float g_exposurePhase;
extern float g_exposureVelocity;

// What a frame reads from the main window and what it hands back. Defaults
// are the window's start-up values.
struct FrameState {
  // Camera, radians.
  float m_theta = 0.0f;
  float m_phi = 0.0f;
  float m_fovX = 1.4959965f;
  float m_fovY = 1.2159357f;
  float m_rotation = 0.0f;  // of the objects about z
  float m_exposure = 0.0f;  // read and written: linear, 0..1

  // Display check boxes.
  bool m_background = true;
  bool m_specularTeapot = false;
  bool m_diffuseTeapot = false;
  bool m_monolith = false;
  bool m_transparent = false;
  // Exposure radio buttons, in priority order; neither checked is "Auto".
  bool m_sineWave = false;
  bool m_manual = false;

  // Slider positions, 0..65536. The exposure slider is read in manual mode
  // and replaced in the sine and automatic modes.
  int m_exposureSliderPos = 0;
  int m_specularReflectance = 4096;
  int m_diffuseReflectance = 32768;

  // Results for the window.
  D3DMATRIX m_projMatrix{};
  D3DMATRIX m_viewMatrix{};   // the objects' view (or the monolith's)
  D3DMATRIX m_worldMatrix{};  // the objects' world (or the last monolith face's)
  Vec3 m_viewDir{1.0f, 0.0f, 0.0f};
  bool m_exposureSliderMoved = false;  // move the slider to m_exposureSliderPos
  bool m_clearExposureTicks = false;   // clear the slider's tick marks without redrawing
  bool m_setExposureTick = false;      // then one tick mark at m_exposureTickPos,
  int m_exposureTickPos = 0;           // which may lie outside 0..65536 (SetTic refuses it)
  std::string m_exposureLabelText;     // text of the exposure label
};

// The eye point of the environment view for view direction d:
// (-d.y, -d.x, d.z).
Vec3 EnvironmentEye(const Vec3& d);

// The frame's up vector: (0, 0, -1) when |phi| mod 2 pi lies in
// [pi/2, 3 pi/2), judged as bit 1 of |trunc(2 phi / pi)| + 1; else (0, 0, 1).
// A phi that is not a number keeps +z.
D3DXVECTOR3 FrameUpVector(float phi);

// Sets the exposure by the first of sine wave, manual and automatic mode
// (the automatic one sampling g_environmentImage) and fills the slider, tick
// and label results.
void UpdateFrameExposure(FrameState& state);

// The frame up to the finished picture in the render target, every state set
// just before it is used and nothing kept from earlier frames except the
// exposure state. `context` is the render target's context, cleared here.
// No device result is examined.
void RenderFrameScene(IDirect3DDevice7* device, ID3DXContext* context, FrameState& state);

// The direction, in cube-map space, that the frame of this camera shows at
// normalised device coordinates (xNdc, yNdc), x to the right and y up, both
// -1..1 across the view: the projection's ray through the environment's view.
// World is (-c.y, -c.x, c.z) of it. Unnormalised.
Vec3 FrameCubeDirection(float theta, float phi, float fovX, float fovY, double xNdc, double yNdc);

// A camera the projection can draw: every angle finite and both fields of
// view strictly between 0 and pi. A frame asked for with another one draws
// the last good frame's camera instead, without a word (a corrupt keyframe
// file can bring one); the state keeps what it was given.
bool FrameCameraIsDrawable(const FrameState& state);

// True when the two frames' pictures are the same: the same camera, object
// rotation, resulting exposure, display switches and reflectances, compared
// bit for bit (the maps and filters are the caller's to compare).
bool SameFramePicture(const FrameState& a, const FrameState& b);

// Copies the finished frame into the main window at client (16, 16).
void PresentFrame(HDC windowDc);
