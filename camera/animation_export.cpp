// Animation preview and frame export loops.
#include "camera/animation_export.h"

#include <algorithm>
#include <cstdio>

std::string AnimationFrameFileName(int frame) {
  char name[32];
  // Four digits is a minimum width; even the longest int needs just 19 bytes with the terminator,
  // so the name is not cut.
  std::snprintf(name, sizeof name, "out%04d.bmp", frame);
  return name;
}

AnimationPlayStatus PlayAnimation(const KeyframeArray& keyframes, int frameCount,
                                  const std::function<void(int, const AnimationCamera&)>& frame) {
  const int n = keyframes.GetSize();
  if (n < 2) return AnimationPlayStatus::TooFewKeyframes;
  const KeyframeSplines splines = BuildKeyframeSplines(keyframes);
  for (int i = 0; i < frameCount; ++i) {
    // A frame without a camera is skipped and the loop goes on, so the callback may see gaps in i.
    if (const auto camera = ApplyAnimationFrame(splines, i, frameCount, n)) frame(i, *camera);
  }
  return AnimationPlayStatus::Played;
}

// Checks run before any rendering, so these early returns leave *view untouched and write no file.
AnimationPlayStatus ExportAnimation(
    const KeyframeArray& keyframes, const AnimationExportSettings& settings,
    const ByteImage& source, const PanoramaDesc& desc, const Vec3& up, ByteImage* view,
    const std::function<void(int, const AnimationCamera&, const ByteImage&)>& shown,
    int threads) {
  const int n = keyframes.GetSize();
  if (n < 2) return AnimationPlayStatus::TooFewKeyframes;
  if (!source.m_rows) return AnimationPlayStatus::NoPanorama;
  // Twice the size must still be an image a ByteImage can hold.
  if (settings.width <= 0 || settings.height <= 0 || settings.width > 32768 ||
      settings.height > 32768) {
    return AnimationPlayStatus::BadOutputSize;
  }
  const KeyframeSplines splines = BuildKeyframeSplines(keyframes);
  // i stays the index within the full animation, so exporting from frame 10 gives the same cameras
  // and file names as a complete export.
  for (int i = std::max(0, settings.startFrame); i < settings.frameCount; ++i) {
    const auto camera = ApplyAnimationFrame(splines, i, settings.frameCount, n);
    if (!camera) continue;
    RenderPanoramaView(source, desc, camera->viewDir, up, view, 2 * settings.width,
                       2 * settings.height, camera->fovX, camera->fovY, threads);
    // Frames exported before this point stay on disk.
    if (!view->m_rows) return AnimationPlayStatus::BadOutputSize;  // no memory for it
    // Halves the picture in place, so both the callback and the file get the output size.
    view->Downsample2x();
    shown(i, *camera, *view);
    view->SaveBmp(AnimationFrameFileName(i).c_str());
  }
  return AnimationPlayStatus::Played;
}
