// Radiance resolution line parsing.
#include "image/resolu.h"

#include <climits>
#include <cstring>

#include "image/byte_stream.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atoi with blanks, an optional sign and digits; saturates instead of
// overflowing, so an absurd size fails later like any other too-large size.
int ReadInteger(const char* p) {
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at INT_MAX + 1 keeps the next multiplication by ten far inside long long,
    // however many digits follow. 99999999999 thus ends as 2147483647, and its negative as
    // INT_MIN, which still fits an int.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

int ParseResolution(const char* text, int& xSize, int& ySize, int& flags) {
  if (!text) return 0;
  const char* x = std::strrchr(text, 'X');
  const char* y = std::strrchr(text, 'Y');
  if (!x || !y) return 0;
  int f = 0;
  // The axis named first is the major one: "-Y 480 +X 640" sets Y major and Y decreasing, with
  // xSize 640 and ySize 480.
  if (y < x) f |= kResolutionYMajor;
  if (x > text && x[-1] == '-') f |= kResolutionXDecreasing;
  if (y > text && y[-1] == '-') f |= kResolutionYDecreasing;
  int xs = ReadInteger(x + 1);
  if (xs <= 0) return 0;
  int ys = ReadInteger(y + 1);
  if (ys <= 0) return 0;
  xSize = xs;
  ySize = ys;
  flags = f;
  return 1;
}

int ReadResolution(ByteStream& stream, int& length, int& count) {
  char line[32];
  const char* text = stream.GetLine(line, sizeof line) > 0 ? line : nullptr;
  int xSize = 0, ySize = 0, flags = 0;
  // Failure is -1 because 0 is a valid set of flags, as "+X 640 +Y 480" gives.
  if (!ParseResolution(text, xSize, ySize, flags)) return -1;
  // The major axis counts the scanlines and the other gives their length.
  if (flags & kResolutionYMajor) {
    length = xSize;
    count = ySize;
  } else {
    length = ySize;
    count = xSize;
  }
  return flags;
}
