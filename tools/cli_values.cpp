// Option values of the viewer commands.
#include "tools/cli_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/cli_options.h"

// Turns option text into numbers, colours and sizes, and compares file endings. ParseRgb and
// ParseSize cut their text with SplitAt and pass each piece to ParseIntInRange. Results are stored
// only once the whole text has passed, so a failed call leaves the caller's variables as they
// were.
bool ParseNumberInRange(const std::string& text, double lo, double hi, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // A NaN compares false with both bounds, so only the isfinite test stops "nan".
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < lo || parsed > hi) return false;
  value = parsed;
  return true;
}

namespace {

// Splits at the first `separator`; false when it is missing.
bool SplitAt(const std::string& text, char separator, std::string& head, std::string& tail) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  head = text.substr(0, at);
  tail = text.substr(at + 1);
  return true;
}

}  // namespace

bool ParseRgb(const std::string& text, int& r, int& g, int& b) {
  std::string red, rest, green, blue;
  // "10,20,30" splits into "10" and "20,30", then "20" and "30". A fourth number would stay in
  // `blue` and fail there at its comma.
  if (!SplitAt(text, ',', red, rest) || !SplitAt(rest, ',', green, blue)) return false;
  int values[3];
  const std::string* parts[3] = {&red, &green, &blue};
  for (int i = 0; i < 3; ++i) {
    if (!ParseIntInRange(*parts[i], 0, 255, values[i])) return false;
  }
  r = values[0];
  g = values[1];
  b = values[2];
  return true;
}

bool ParseSize(const std::string& text, int maxSide, int& width, int& height) {
  std::string w, h;
  if (!SplitAt(text, 'x', w, h)) return false;
  int pw = 0, ph = 0;
  if (!ParseIntInRange(w, 1, maxSide, pw) || !ParseIntInRange(h, 1, maxSide, ph)) return false;
  width = pw;
  height = ph;
  return true;
}

bool HasExtension(const std::string& path, const std::string& extension) {
  if (path.size() < extension.size()) return false;
  const std::size_t start = path.size() - extension.size();
  for (std::size_t i = 0; i < extension.size(); ++i) {
    // tolower is undefined for negative char values, hence the casts.
    if (std::tolower(static_cast<unsigned char>(path[start + i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  }
  return true;
}
