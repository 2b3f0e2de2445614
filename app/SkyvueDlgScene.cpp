// Step 9 of the main window's initialisation: the scene meshes, the teapots,
// the material and the texture-stage-0 states, created only on a ready device.
#include "app/SkyvueDlg.h"
#include "render/d3d7windowmfc.h"
#include "render/scene_meshes.h"

void CSkyvueDlg::CreateSceneResourcesIfReady() {
  if (g_renderWindow.m_ready) CreateSceneResources();
}
