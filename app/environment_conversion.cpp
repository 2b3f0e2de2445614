/*
 * Recognises pictures twice as wide as high and replaces them in place with a cube cross; other
 * pictures stay unchanged and count as success.
 */
#include "app/environment_conversion.h"

#include <algorithm>

#include "image/latlong_to_cross.h"

bool IsLatLongPicture(const FloatImage& image) {
  return image.m_rows && image.m_height > 0 && image.m_width == 2 * image.m_height;
}

bool ConvertLatLongToCross(FloatImage& image) {
  if (!IsLatLongPicture(image)) return true;
  // A picture 4096 wide gives faces of 1024; one 2 wide would give 0 and is raised to 1.
  const int faceSize = std::clamp(image.m_width / 4, 1, 2048);
  FloatImage cross;
  if (!CrossFromLatLong(image, faceSize, cross)) return false;
  image.Swap(cross);
  return true;
}
