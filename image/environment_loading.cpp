#include "image/environment_loading.h"

#include "image/float_image.h"

EnvironmentLoadResult LoadEnvironmentCross(const char* path, FloatImage& cross, int faceSize, EnvironmentLoadInfo* info,
                                           std::string& error) {
  EnvironmentLoadInfo local;
  EnvironmentLoadInfo& result = info ? *info : local;
  result = EnvironmentLoadInfo{};
  // A new image, so that a failure changes nothing the caller holds.
  FloatImage picture;
  if (!LoadPictureFile(path, picture, &result.file, error)) return EnvironmentLoadResult::Unreadable;
  result.width = picture.m_width;
  result.height = picture.m_height;
  const ExrEnvmap envmap = result.file.format == PictureFormat::OpenExr ? result.file.exr.envmap : ExrEnvmap::None;
  result.layout = DetectEnvironmentLayout(picture.m_width, picture.m_height, envmap);
  if (result.layout == EnvironmentLayout::Unknown) {
    error = std::to_string(picture.m_width) + " x " + std::to_string(picture.m_height) + " pixels";
    return EnvironmentLoadResult::UnknownLayout;
  }
  if (!ConvertToVerticalCross(picture, result.layout, faceSize, error)) return EnvironmentLoadResult::OutOfMemory;
  cross.Swap(picture);
  return EnvironmentLoadResult::Ok;
}
