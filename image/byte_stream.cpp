// ByteStream over a FILE* (64 KiB blocks) or a memory block; see byte_stream.h.
#include "image/byte_stream.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

// Serves bytes from a window, m_cur to m_end, that lies over a file block, a caller's memory or
// one pushed-back byte. Read and GetLine copy from that window and call Refill when it runs empty,
// so the same loops work for each source. Opening closes the previous source first, and Position
// and Remaining are worked out from m_consumed less what the window still holds.
ByteStream::~ByteStream() { Close(); }

bool ByteStream::OpenFile(const char* path) {
  Close();
  return OpenStream(std::fopen(path, "rb"), true);
}

bool ByteStream::OpenStandardInput() {
  Close();
  return OpenStream(stdin, false);
}

bool ByteStream::OpenStream(std::FILE* file, bool owned) {
  m_file = file;
  m_ownsFile = owned;
  if (!m_file) return false;
  struct stat info;
  // Only a regular file gets a size; for a pipe or terminal m_size stays -1, which makes Remaining
  // return -1 and OpenAnother refuse.
  if (fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode)) m_size = static_cast<long long>(info.st_size);
  if (!m_buffer) m_buffer = std::make_unique<unsigned char[]>(kBlock);
  m_begin = m_cur = m_end = m_buffer.get();
  return true;
}

// The bytes are not copied, so the block must outlive the stream. Counting all of them as consumed
// at once lets Position start at 0, with the whole block as the unread window.
void ByteStream::OpenMemory(const void* data, std::size_t size) {
  Close();
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  m_memory = bytes;
  m_begin = m_cur = bytes;
  m_end = bytes ? bytes + size : bytes;
  m_size = static_cast<long long>(size);
  m_consumed = m_size;
}

// m_buffer is kept, so that reopening a file reuses the block. Standard input is forgotten but not
// closed.
void ByteStream::Close() {
  if (m_file && m_ownsFile) std::fclose(m_file);
  m_file = nullptr;
  m_ownsFile = false;
  m_memory = nullptr;
  m_begin = m_cur = m_end = nullptr;
  m_savedBegin = m_savedCur = m_savedEnd = nullptr;
  m_inPushback = false;
  m_size = -1;
  m_consumed = 0;
  m_eof = false;
  m_error = false;
}

void ByteStream::TakeOver(ByteStream& other) {
  if (&other == this) return;
  Close();
  m_file = other.m_file;
  m_ownsFile = other.m_ownsFile;
  m_memory = other.m_memory;
  // Moving the unique_ptr leaves the heap block at its address, so the window and saved pointers
  // copied below stay valid.
  m_buffer = std::move(other.m_buffer);
  m_begin = other.m_begin;
  m_cur = other.m_cur;
  m_end = other.m_end;
  m_savedBegin = other.m_savedBegin;
  m_savedCur = other.m_savedCur;
  m_savedEnd = other.m_savedEnd;
  m_inPushback = other.m_inPushback;
  m_pushback = other.m_pushback;
  if (m_inPushback) {
    // The window is the pushed-back byte, which lives in the stream itself.
    m_begin = &m_pushback;
    m_cur = m_begin + (other.m_cur - other.m_begin);
    m_end = m_begin + 1;
  }
  m_size = other.m_size;
  m_consumed = other.m_consumed;
  m_eof = other.m_eof;
  m_error = other.m_error;
  // `other` forgets the file without closing it.
  other.m_file = nullptr;
  other.m_ownsFile = false;
  other.Close();
}

// Called with the window used up. A spent pushback first restores the window it interrupted, and
// the file is read only if that one is empty too.
bool ByteStream::Refill() {
  if (m_inPushback) {
    m_inPushback = false;
    m_begin = m_savedBegin;
    m_cur = m_savedCur;
    m_end = m_savedEnd;
    if (m_cur != m_end) return true;
  }
  if (!m_file || m_eof) {
    m_eof = true;
    return false;
  }
  std::size_t got = std::fread(m_buffer.get(), 1, kBlock, m_file);
  if (got == 0) {
    if (std::ferror(m_file)) m_error = true;
    m_eof = true;
    return false;
  }
  m_begin = m_cur = m_buffer.get();
  m_end = m_cur + got;
  m_consumed += static_cast<long long>(got);
  return true;
}

int ByteStream::Underflow() {
  if (!Refill()) return kEof;
  return *m_cur++;
}

// Stepping back writes nothing, so caller memory is never changed. A different byte, or one at the
// window's start, goes into m_pushback, which holds one byte; another that cannot step back gets
// kEof.
int ByteStream::Ungetc(int c) {
  if (c == kEof) return kEof;
  const unsigned char byte = static_cast<unsigned char>(c);
  m_eof = false;
  // The common case gives back the byte just read: step back over it.
  if (m_cur != m_begin && m_cur[-1] == byte) {
    --m_cur;
    return byte;
  }
  if (m_inPushback) return kEof;
  m_savedBegin = m_begin;
  m_savedCur = m_cur;
  m_savedEnd = m_end;
  m_inPushback = true;
  m_pushback = byte;
  m_begin = m_cur = &m_pushback;
  m_end = m_cur + 1;
  return byte;
}

std::size_t ByteStream::Read(void* dst, std::size_t n) {
  unsigned char* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    if (m_cur == m_end && !Refill()) break;
    std::size_t take = WindowSize();
    if (take > n - done) take = n - done;
    std::memcpy(out + done, m_cur, take);
    m_cur += take;
    done += take;
  }
  return done;
}

// Works like fgets but returns the length, line feed included. With size 5, "abcdef\n" comes out
// as "abcd" (4), then "ef\n" (3). At the end of input it returns 0 and an empty string.
int ByteStream::GetLine(char* buffer, int size) {
  if (size <= 0) return 0;
  int count = 0;
  while (count < size - 1) {
    if (m_cur == m_end && !Refill()) break;
    std::size_t take = WindowSize();
    if (take > static_cast<std::size_t>(size - 1 - count)) take = static_cast<std::size_t>(size - 1 - count);
    const void* lineFeed = std::memchr(m_cur, '\n', take);
    if (lineFeed) take = static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - m_cur) + 1;
    std::memcpy(buffer + count, m_cur, take);
    m_cur += take;
    count += static_cast<int>(take);
    if (lineFeed) break;
  }
  buffer[count] = '\0';
  return count;
}

long long ByteStream::Remaining() const {
  if (m_size < 0) return -1;
  long long left = m_size - m_consumed + static_cast<long long>(m_end - m_cur);
  if (m_inPushback) left += static_cast<long long>(m_savedEnd - m_savedCur);
  return left;
}

long long ByteStream::Position() const {
  long long unread = static_cast<long long>(m_end - m_cur);
  // During a pushback the interrupted window is unread too. With 131072 bytes consumed, an
  // untouched 65536-byte window and one byte pushed back, the position is 131072 - 65537 = 65535.
  if (m_inPushback) unread += static_cast<long long>(m_savedEnd - m_savedCur);
  return m_consumed - unread;
}

bool ByteStream::OpenAnother(ByteStream& into, long long offset) const {
  // An offset equal to the size is accepted and gives a stream already at its end.
  if (&into == this || offset < 0 || m_size < 0 || offset > m_size) return false;
  if (!m_file) {
    if (!m_memory) return false;
    into.OpenMemory(m_memory + offset, static_cast<std::size_t>(m_size - offset));
    return true;
  }
  // Through the descriptor's own entry: the file open here, even if its name
  // has since been given to another.
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(m_file));
  std::FILE* file = std::fopen(self.c_str(), "rb");
  if (!file) return false;
  struct stat mine, theirs;
  if (fstat(fileno(m_file), &mine) != 0 || fstat(fileno(file), &theirs) != 0 || mine.st_dev != theirs.st_dev ||
      mine.st_ino != theirs.st_ino || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    std::fclose(file);
    return false;
  }
  into.Close();
  if (!into.OpenStream(file, true)) return false;
  // Counting the skipped bytes as consumed keeps Position and Remaining relative to the whole
  // file.
  into.m_consumed = offset;
  return true;
}
