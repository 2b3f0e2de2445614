// Saving the pictures the viewer commands write.
#include "tools/view_picture.h"

#include "image/view_picture_file.h"
#include "tools/cli_values.h"

bool SavePicture(const ByteImage& image, const std::string& path, std::string& error) {
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) {
    error = "no picture to write to " + path;
    return false;
  }
  // PNG through the viewer's own Save View As; any other name is a BMP.
  const std::string failure =
      HasExtension(path, ".png") ? SaveViewPicture(path, image) : (image.SaveBmp(path.c_str(), &error) == 1 ? "" : error);
  if (failure.empty()) return true;
  error = "cannot write " + failure;
  return false;
}
