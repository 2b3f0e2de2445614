// Radiance header skipping (Ward, "The RADIANCE Picture File Format").
#include "image/header.h"

#include "image/byte_stream.h"

int ReadHeader(ByteStream& stream) { return ReadHeader(stream, -1); }

int ReadHeader(ByteStream& stream, long long maxBytes) {
  char line[512];
  long long read = 0;
  for (;;) {
    // Index 510 is the last character a full read can store: it tells a line
    // cut in the middle from one that ended.
    line[510] = '\n';
    int count = stream.GetLine(line, sizeof line);
    if (count == 0) return -1;
    if (line[0] == '\n') return 0;
    read += count;
    if (maxBytes >= 0 && read > maxBytes) return -1;
    // A cut line: its last character is read again at the start of the next
    // read, so the rest of a long line never looks like the empty line. Only a
    // full read can cut a line; a shorter one ends at its line feed or at the
    // end of the file (and the terminator then sits at 510, not a character).
    if (count == 511 && line[510] != '\n') stream.Ungetc(static_cast<unsigned char>(line[510]));
  }
}
