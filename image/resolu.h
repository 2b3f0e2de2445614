// Radiance resolution line: "-Y N +X M" and its seven other orientations.
//
// Conventions: flag 1 = x decreasing, 2 = y decreasing, 4 = y major (Y written
// before X); 6 is the standard top-to-bottom, left-to-right picture. Scanlines
// run along the second axis of the line. Held by tests/image/resolu_test.cpp.
#pragma once

class ByteStream;

constexpr int kResolutionXDecreasing = 1;
constexpr int kResolutionYDecreasing = 2;
constexpr int kResolutionYMajor = 4;
constexpr int kStandardOrientation = kResolutionYDecreasing | kResolutionYMajor;

// Reads one line of at most 31 characters and gives the scanline length and
// count. Returns the orientation flags, or -1.
int ReadResolution(ByteStream& stream, int& length, int& count);
// Parses a resolution line; text may be null. 1 parsed, 0 not.
int ParseResolution(const char* text, int& xSize, int& ySize, int& flags);
