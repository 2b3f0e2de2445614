// Icon 128, 32 × 32: a sky with a sun over dark hills and a green ground in a
// rounded black frame. One letter per pixel, "." transparent; decoded at compile time.
#include <array>

#include "app/resource.h"
#include "app/resources.h"

namespace {

// Each row has to hold 32 letters. A row two or more letters short stops the build, because
// constant evaluation refuses to read past a string's end. A row just one short would read the
// terminator and end in an opaque black pixel.
constexpr const char* kArt[32] = {
    "................................",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    ".KKWWWWWWWWWWWWWWWWWWWWWWWWWWKK.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.",
    ".KWWWWWWWWWWWWWWWWWWWYYYWWWWWWK.",
    ".KBBBBBBBBBBBBBBBBBBYYYYYBBBBBK.",
    ".KBBBBBBBBBBBBBBBBBYYYYYYYBBBBK.",
    ".KBBBBBBBBBBBBBBBBBYYYYYYYBBBBK.",
    ".KBBBBBBBBBBBBBBBBBYYYYYYYBBBBK.",
    ".KBBBBBBBBBBBBBBBBBBYYYYYBBBBBK.",
    ".KBBBBBBBBBBBBBBBBBBBYYYBBBBBBK.",
    ".KBBBBBBBBDBBBBBBBBBBBBBBBBBBBK.",
    ".KBBBBBBBDDDBBBBBBBBBBBBBBBBBBK.",
    ".KBBBBBBDDDDDBBBBBBBBBBBBBBBBBK.",
    ".KLLLLLDDDDDDDLLLLLLLLLLDLLLLLK.",
    ".KLLLLDDDDDDDDDLLLLLLLLDDDLLLLK.",
    ".KLLLDDDDDDDDDDDLLLLLDDDDDDDLLK.",
    ".KLLDDDDDDDDDDDDDLLLDDDDDDDDDLK.",
    ".KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    ".KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    ".KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    ".KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.",
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.",
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.",
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.",
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.",
    ".KKGGGGGGGGGGGGGGGGGGGGGGGGGGKK.",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    "................................",
};

// Colours are 0xRRGGBB, with red in the high byte. A letter not listed gets 0, yet only "." is
// transparent in the mask, so a mistyped letter shows as black.
constexpr DWORD ColorOf(char c) {
  switch (c) {
    case 'K':
      return 0x101010;
    case 'Y':
      return 0xFFD040;
    case 'G':
      return 0x308030;
    case 'D':
      return 0x304870;
    case 'W':
      return 0x80C0FF;
    case 'B':
      return 0x60A8F0;
    case 'L':
      return 0xA0D0FF;
    default:
      return 0;
  }
}

// Row by row from the top: x = 2, y = 1 is a 'K' and puts 0x101010 at index 34.
constexpr std::array<DWORD, 32 * 32> DecodePixels() {
  std::array<DWORD, 32 * 32> pixels{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pixels[static_cast<size_t>(y * 32 + x)] = ColorOf(kArt[y][x]);
  return pixels;
}

// One byte per pixel, 1 where the picture is transparent: the corner gives 1, index 34 gives 0.
constexpr std::array<BYTE, 32 * 32> DecodeMask() {
  std::array<BYTE, 32 * 32> mask{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) mask[static_cast<size_t>(y * 32 + x)] = kArt[y][x] == '.' ? 1 : 0;
  return mask;
}

// Both arrays have static storage, so the pointers in kMainIcon stay valid for the whole run.
constexpr std::array<DWORD, 32 * 32> kPixels = DecodePixels();
constexpr std::array<BYTE, 32 * 32> kMask = DecodeMask();

}  // namespace

const IconResource kMainIcon = {IDR_MAINFRAME, 32, 32, kPixels.data(), kMask.data()};
