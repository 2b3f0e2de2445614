// Option values of the viewer commands: decimal numbers in a range, colour
// triples and sizes. Each parser takes the whole text or fails.
// Held by tests/tools/cli_values_test.cpp.
#pragma once

#include <string>

// A finite decimal number in [lo, hi] ("12", "-0.5", "1e2"), or false.
bool ParseNumberInRange(const std::string& text, double lo, double hi, double& value);
// "R,G,B" with each a whole number 0 to 255, or false.
bool ParseRgb(const std::string& text, int& r, int& g, int& b);
// "WxH" with both whole numbers in [1, maxSide], or false.
bool ParseSize(const std::string& text, int maxSide, int& width, int& height);
// True when `path` ends in `extension` ("."-led), ignoring letter case.
bool HasExtension(const std::string& path, const std::string& extension);
