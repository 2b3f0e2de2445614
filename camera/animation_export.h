// Playing a keyframe track frame by frame, for the preview and for the
// export of numbered bitmaps.
//
// Conventions: frames 0 .. frameCount - 1 spread evenly over the keyframes;
// the export renders each frame at twice the output size and halves it by
// 2 x 2 averaging. Held by tests/camera/animation_export_test.cpp.
#pragma once

#include <functional>
#include <string>

#include "camera/keyframe.h"
#include "camera/keyframe_splines.h"
#include "camera/panorama_renderer.h"

// "out%04d.bmp": frame 7 is out0007.bmp, frame 12345 out12345.bmp.
std::string AnimationFrameFileName(int frame);

enum class AnimationPlayStatus {
  Played,             // every frame was handed on (none when the range is empty)
  TooFewKeyframes,    // an animation needs two keyframes
  NoPanorama,         // export only: no source picture is loaded
  BadOutputSize,      // export only: width or height not positive, or too large
};

// Calls frame(i, camera) for i from 0 while i < frameCount.
AnimationPlayStatus PlayAnimation(const KeyframeArray& keyframes, int frameCount,
                                  const std::function<void(int, const AnimationCamera&)>& frame);

struct AnimationExportSettings {
  int width = 720;      // output size; frames render at twice each
  int height = 480;
  int startFrame = 0;   // a negative start counts as 0
  int frameCount = 30;
};

// For each frame from startFrame on: the camera of the frame, the view
// rendered into *view with the kind of desc from the camera and `up` at
// 2 width x 2 height, reduced to width x height, shown through shown(i,
// camera, *view), then written to AnimationFrameFileName(i) in the current
// directory (a failed write is not reported; the export goes on).
AnimationPlayStatus ExportAnimation(
    const KeyframeArray& keyframes, const AnimationExportSettings& settings,
    const ByteImage& source, const PanoramaDesc& desc, const Vec3& up, ByteImage* view,
    const std::function<void(int, const AnimationCamera&, const ByteImage&)>& shown,
    int threads = 0);
