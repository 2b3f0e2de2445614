// ByteStream: a buffered read-only byte stream over a file or a memory block,
// with the getc / ungetc / fgets / fread behaviour of a C stream.
//
// Conventions: Getc is inline and touches the stream's window only; the file is
// refilled in 64 KiB blocks. One character of push-back is always possible.
// The same reader code runs on both backings (fuzzers use memory). Held by
// tests/image/byte_stream_test.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

class ByteStream {
 public:
  static constexpr int kEof = -1;

  ByteStream() = default;
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Opens a file for binary reading; false when it cannot be opened. A pipe,
  // FIFO or device is read as it comes, never seeked.
  bool OpenFile(const char* path);
  // Reads standard input (left open on Close).
  bool OpenStandardInput();
  // Reads from caller-owned memory that must outlive the stream.
  void OpenMemory(const void* data, std::size_t size);
  void Close();
  // Takes over `other`'s file, buffered bytes and position (the one open of a
  // pipe passes from the format sniffing to the reader); `other` is closed.
  void TakeOver(ByteStream& other);
  // A regular file, which can be opened again and seeked; false for a pipe,
  // FIFO, device or memory.
  bool IsRegularFile() const { return m_file != nullptr && m_size >= 0; }
  // Bytes of the backing consumed so far.
  long long Position() const;
  // Opens `into` on the same file (the very one open here, not whatever its
  // name now names) or memory block, at byte `offset`, with a position of
  // its own: readers on threads of their own. False for a pipe, FIFO or
  // device, which can be read only once.
  bool OpenAnother(ByteStream& into, long long offset) const;

  int Getc() { return m_cur != m_end ? *m_cur++ : Underflow(); }
  // Pushes c back so that the next Getc returns it; kEof when c is kEof or a
  // character already waits.
  int Ungetc(int c);
  // fread: up to n bytes, returns how many were read.
  std::size_t Read(void* dst, std::size_t n);
  // fgets: at most size - 1 characters, up to and including a line feed, then
  // a terminating zero. Returns the count read (0 at end of file) and, unlike
  // fgets, stays correct when the line holds zero bytes.
  int GetLine(char* buffer, int size);

  // Bytes not yet read, or -1 when the backing has no known size (a pipe).
  long long Remaining() const;
  bool AtEof() const { return m_eof; }
  bool HasError() const { return m_error; }

  // The buffered bytes not yet read, for decoders that take whole pixels at a
  // time; Advance consumes them. Both leave the stream's behaviour unchanged.
  const unsigned char* Window() const { return m_cur; }
  // Fills an empty window without consuming anything and returns its size:
  // the first bytes of a pipe can be looked at and still be read.
  std::size_t PeekWindow() { return (m_cur != m_end || Refill()) ? WindowSize() : 0; }
  std::size_t WindowSize() const { return static_cast<std::size_t>(m_end - m_cur); }
  void Advance(std::size_t n) { m_cur += n; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;

  int Underflow();
  bool Refill();

  const unsigned char* m_begin = nullptr;  // start of the current window
  const unsigned char* m_cur = nullptr;
  const unsigned char* m_end = nullptr;
  // While a pushed-back character is served, the real window waits here.
  const unsigned char* m_savedBegin = nullptr;
  const unsigned char* m_savedCur = nullptr;
  const unsigned char* m_savedEnd = nullptr;
  bool m_inPushback = false;
  unsigned char m_pushback = 0;

  bool OpenStream(std::FILE* file, bool owned);

  std::FILE* m_file = nullptr;
  bool m_ownsFile = false;
  const unsigned char* m_memory = nullptr;  // the block of a memory backing
  std::unique_ptr<unsigned char[]> m_buffer;
  long long m_size = -1;      // total bytes of the backing, -1 unknown
  long long m_consumed = 0;   // bytes of the backing before the current window end
  bool m_eof = false;
  bool m_error = false;
};
