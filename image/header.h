// Radiance picture header: text lines up to the first empty line.
//
// Conventions: lines are read 511 characters at a time; nothing in them is
// interpreted (no signature, FORMAT= or EXPOSURE= check). Held by
// tests/image/header_test.cpp.
#pragma once

class ByteStream;

// A header longer than this is not a picture's (the reader stops there).
constexpr long long kMaxHeaderBytes = 1 << 20;
constexpr int kHeaderTooLong = -2;

// Skips the header. 0 when the empty line was found, -1 at end of file,
// kHeaderTooLong after kMaxHeaderBytes without the empty line.
int ReadHeader(ByteStream& stream);
