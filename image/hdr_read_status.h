// What a Radiance read found, for tools that explain a failure or show the
// orientation. Filled by FloatImage::ReadHdr; see tests/image/float_image_hdr_test.cpp.
#pragma once

class ByteStream;

struct HdrReadStatus {
  int flags = -1;              // orientation flags of the resolution line, -1 before it
  int length = 0;              // scanline length (image width)
  int count = 0;               // scanline count (image height)
  const char* failure = nullptr;  // null on success, else a short reason
};

// Reads the header and the resolution line and checks the size against
// overflow and against what the rest of the stream can hold; the stream is
// then at the first scanline. False with status.failure set.
bool ReadHdrPreamble(ByteStream& stream, HdrReadStatus& status);
