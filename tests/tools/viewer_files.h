// Input files for the tests of the viewer commands, written in a temporary
// directory of the test: a cube cross whose six faces have distinct colours,
// a 24-bit BMP panorama of four vertical stripes, and animation files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/animation_file.h"
#include "camera/keyframe.h"
#include "image/byte_image.h"
#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "tests/tools/cli_run.h"

// A directory of its own, removed with the object.
class TestDirectory {
 public:
  explicit TestDirectory(const std::string& name) : m_path(CliTempPath(name)) {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TestDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string operator/(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The colour of each face cell: each channel bright or dim, no two faces
// alike. Bright is 1.0; dim is 7.5 / 128, which the RGBE pair of a pixel
// whose largest channel is 1 holds as the middle of a mantissa step, and
// whose encoded value (about 0.275) lies well inside an 8-bit step.
struct FaceColour {
  int column, row;
  bool bright[3];  // red, green, blue
};
inline constexpr FaceColour kFaceColours[6] = {
    {1, 1, {true, true, false}}, {1, 0, {false, false, true}}, {1, 2, {true, false, true}},
    {1, 3, {false, true, true}}, {0, 1, {false, true, false}}, {2, 1, {true, false, false}},
};
inline constexpr float kDimLinear = 7.5f / 128.0f;

inline const FaceColour* FaceOfCell(int column, int row) {
  for (const FaceColour& f : kFaceColours) {
    if (f.column == column && f.row == row) return &f;
  }
  return nullptr;
}

inline bool WriteSixColourCross(const std::string& path, int face) {
  FloatImage cross;
  cross.Allocate(3 * face, 4 * face);
  for (int y = 0; y < 4 * face; ++y)
    for (int x = 0; x < 3 * face; ++x) {
      const FaceColour* f = FaceOfCell(x / face, y / face);
      for (int c = 0; c < 3; ++c) cross.Pixel(y, x)[c] = f ? (f->bright[c] ? 1.0f : kDimLinear) : 0.0f;
    }
  return WriteHdr(cross, path.c_str(), true) == 1;
}

// The gamma-encoded value the loader makes of a channel of a face: the
// channel as read back from the file, over the file's largest channel, to
// the power 1/2.2 (the largest stays just below 1).
inline double EncodedFaceValue(const std::string& crossPath, int column, int row, int channel) {
  FloatImage cross;
  if (cross.LoadHdr(crossPath.c_str()) == 0) return -1;
  const int face = cross.m_width / 3;
  float largest = 0;
  for (int y = 0; y < cross.m_height; ++y)
    for (int x = 0; x < cross.m_width; ++x)
      for (int c = 0; c < 3; ++c) largest = std::max(largest, cross.Pixel(y, x)[c]);
  const double v = cross.Pixel(row * face + face / 2, column * face + face / 2)[channel] / largest;
  return std::pow(std::min(v, 0.99999899), 1 / 2.2);
}

// Blue, green, red of the four stripes, left to right.
inline constexpr unsigned char kStripeColours[4][3] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {200, 200, 200}};

inline bool WriteStripePanorama(const std::string& path, int width, int height) {
  ByteImage image;
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) image.m_rows[y][3 * x + c] = kStripeColours[4 * x / width][c];
  return image.SaveBmp(path.c_str()) == 1;
}

inline Keyframe MakeKeyframe(float theta, float phi, Vec3 up, float fovX, float fovY) {
  Keyframe k;
  k.theta = theta;
  k.phi = phi;
  k.up = up;
  k.fovX = fovX;
  k.fovY = fovY;
  return k;
}

inline bool WriteAnimation(const std::string& path, const std::vector<Keyframe>& keyframes, int frames) {
  KeyframeArray track;
  for (const Keyframe& k : keyframes) track.Add(k);
  return SaveAnimationFile(path.c_str(), track, frames);
}

// Blue, green, red of a BMP's pixel, x from the left and y from the top.
inline std::vector<int> BmpPixel(const ByteImage& image, int x, int y) {
  const unsigned char* p = image.m_rows[image.m_height - 1 - y] + 3 * x;
  return {p[0], p[1], p[2]};
}
