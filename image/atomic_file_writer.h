// AtomicFileWriter: the one way this program writes a file.
//
// The bytes go to a new temporary file in the target's directory; Commit
// flushes it, fsyncs it, closes it and renames it over the target only when
// all of that succeeded. Any failure removes the temporary, leaves a previous
// file at the target byte for byte as it was, and keeps the first reason
// (errno) for the message. Several writers may write the same name at once:
// each has its own temporary, and the target always holds one whole file.
// Held by tests/image/atomic_file_writer_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();  // an uncommitted file is discarded
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary (or, for an existing FIFO or device such as
  // /dev/null, opens the target itself, which cannot be replaced). A
  // directory, an existing file we may not write, or a directory we cannot
  // create files in fails here. Also makes over-size writes fail with EFBIG
  // instead of the process being killed by SIGXFSZ.
  bool Open();

  // Buffered writes. After the first failure every call returns false and
  // writes nothing; the file will not be committed.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // `size` zero bytes (padding).
  bool WriteZeros(std::size_t size);

  // Offset of the next byte written, from the start of the file.
  std::uint64_t Position() const { return m_position; }
  // Moves to `position` (at most the end) for writers that come back to fill
  // in a table; false with ESPIPE for a FIFO or device written in place.
  bool Seek(std::uint64_t position);
  // A FIFO or device, written as a stream and never replaced.
  bool WritesInPlace() const { return m_inPlace; }

  // Flush, fsync, close, rename. False when the file could not be completed;
  // the temporary is gone either way.
  bool Commit();
  // All of Commit but the rename: after it only the rename is left, so that
  // a set of files can be completed first and then all put in place.
  bool Finish();
  // Drops what was written; the target stays as it was.
  void Discard();

  const std::string& Path() const { return m_path; }
  bool Failed() const { return m_errno != 0; }
  int ErrorNumber() const { return m_errno; }
  // "PATH: reason", the reason from strerror of the first failure.
  std::string Error() const;

 private:
  bool Fail(int error);
  bool WriteOut(const unsigned char* data, std::size_t size);
  bool Flush();
  void CloseAndRemove();

  std::string m_path;    // as given, for messages
  std::string m_target;  // where the rename goes (a symbolic link's file)
  std::string m_temporary;
  int m_fd = -1;
  bool m_inPlace = false;  // a FIFO or device, written directly
  bool m_committed = false;
  bool m_finished = false;  // flushed, synced and closed, not yet renamed
  int m_errno = 0;
  std::unique_ptr<unsigned char[]> m_buffer;
  std::size_t m_used = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_end = 0;  // the file's length so far
};

// Opens `path`, lets `fill` write the file and commits it. False with
// `reason` = strerror of a failed open, write or commit; when `fill` itself
// returns false, `reason` is what it left there.
bool WriteFileThrough(const std::string& path, const std::function<bool(AtomicFileWriter&)>& fill,
                      std::string& reason);

// One whole file from one block of bytes; false with *error = "PATH: reason".
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error);

// Makes writes past the file-size limit (ulimit -f) fail with EFBIG instead of
// killing the process; AtomicFileWriter::Open calls it, programs call it at
// start too so that nothing else is killed either.
void IgnoreFileSizeSignal();
