// All-or-nothing output file; conventions in ibl_file_writer.h.
#include "image/ibl_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Collects output in a temporary file and moves it over the target in one step. Open creates the
// temporary, Write and Zeros append to it, and Commit publishes it; the first error is kept and
// makes the later steps do nothing but clean up. Destruction removes a temporary that was never
// committed, while a successful Commit leaves nothing to remove.
IblFileWriter::~IblFileWriter() { Discard(); }

// Callers zero errno before the call they check, so a failure that sets none is reported as EIO
// rather than as success.
void IblFileWriter::Fail(const char* what) {
  if (m_error.empty()) m_error = std::string(what) + ": " + std::strerror(errno ? errno : EIO);
}

void IblFileWriter::Discard() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

bool IblFileWriter::Open(const std::string& target) {
  Discard();
  m_error.clear();
  m_written = 0;
  m_target = target;
  // In the target's own directory, so the rename never crosses file systems.
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".tmp-XXXXXX";
  // The terminating zero is copied too, because mkstemp needs a C string; it replaces the X
  // characters in place.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  errno = 0;
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    Fail("cannot create a file there");
    return false;
  }
  m_temporary = name.data();
  ::fchmod(fd, 0644);
  m_file = ::fdopen(fd, "wb");
  if (!m_file) {
    // Before close and unlink, which could overwrite errno.
    Fail("cannot create a file there");
    ::close(fd);
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return false;
  }
  return true;
}

void IblFileWriter::Write(const void* data, std::size_t size) {
  if (!m_file || !m_error.empty() || size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, m_file) != size) {
    Fail("cannot write");
    return;
  }
  m_written += size;
}

void IblFileWriter::Zeros(std::size_t size) {
  static const char zeros[64] = {};
  while (size > 0) {
    // 150 bytes go out as 64, 64 and 22.
    const std::size_t n = size < sizeof zeros ? size : sizeof zeros;
    Write(zeros, n);
    size -= n;
  }
}

bool IblFileWriter::Commit() {
  if (!m_file) {
    if (m_error.empty()) m_error = "not open";
    return false;
  }
  errno = 0;
  // The order matters: fflush hands the buffer to the kernel, fsync puts it on disk, and only then
  // may the rename expose it.
  if (m_error.empty() && std::fflush(m_file) != 0) Fail("cannot write");
  if (m_error.empty() && ::fsync(::fileno(m_file)) != 0) Fail("cannot write");
  // Closed even after a failure, and the pointer is cleared so Discard cannot close it twice.
  const int closed = std::fclose(m_file);
  m_file = nullptr;
  if (m_error.empty() && closed != 0) Fail("cannot write");
  if (m_error.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) Fail("cannot replace the file");
  if (!m_error.empty()) {
    Discard();
    return false;
  }
  m_temporary.clear();
  return true;
}
