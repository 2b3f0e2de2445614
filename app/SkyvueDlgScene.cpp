// Part of the main window's initialisation, once its controls are set: the
// scene meshes, the teapots, the material and the texture-stage-0 states,
// created only on a ready device.
#include "app/SkyvueDlg.h"
#include "render/d3d7windowmfc.h"
#include "render/scene_meshes.h"

void CSkyvueDlg::CreateSceneResourcesIfReady() {
  // The meshes live as long as the process and are never released, so a later
  // main window (in tests and the command-line tool) keeps the first ones.
  if (g_renderWindow.m_ready && !g_specularTeapot) CreateSceneResources();
}
