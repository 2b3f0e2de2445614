// Radiance picture header: text lines up to the first empty line.
//
// Conventions: lines are read 511 characters at a time; nothing in them is
// interpreted (no signature, FORMAT= or EXPOSURE= check). Held by
// tests/image/header_test.cpp.
#pragma once

class ByteStream;

// Skips the header. 0 when the empty line was found, -1 at end of file.
int ReadHeader(ByteStream& stream);
// The same, but -1 as soon as more than maxBytes (>= 0) have been read without
// the empty line: a stream of zero bytes or any endless input holds no header.
int ReadHeader(ByteStream& stream, long long maxBytes);
