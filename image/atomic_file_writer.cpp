// Writing a file by temporary and rename (as SQLite and Git replace files).
#include "image/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>

namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} << 10;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short name, so that a target near the name-length limit still works;
// hidden, and unique across processes and threads.
std::string TemporaryName(const std::string& directory) {
  static std::atomic<unsigned> counter{0};
  thread_local std::minstd_rand random(std::random_device{}());
  char unique[64];
  std::snprintf(unique, sizeof unique, "/.skyvue-%ld-%u-%08x.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned>(random()));
  return directory + unique;
}

// strerror_r comes in two flavours; either gives the text.
[[maybe_unused]] const char* ReasonText(int (*)(int, char*, std::size_t), int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* ReasonText(char* (*)(int, char*, std::size_t), const char* result, const char*) {
  return result;
}

std::string Reason(int error) {
  char buffer[256] = {};
  return ReasonText(&::strerror_r, ::strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path)), m_target(m_path) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (!m_committed) Discard();
}

bool AtomicFileWriter::Fail(int error) {
  if (m_errno == 0) m_errno = error != 0 ? error : EIO;
  return false;
}

bool AtomicFileWriter::Open() {
  if (m_fd >= 0 || m_committed) return Fail(EBUSY);
  if (m_path.empty()) return Fail(ENOENT);
  IgnoreFileSizeSignal();
  bool keepMode = false;
  mode_t mode = 0;
  struct stat existing;
  if (::stat(m_path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
      // A FIFO or a device (/dev/null, a terminal) cannot be replaced by a
      // rename; it is written like a stream.
      m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (m_fd < 0) return Fail(errno);
      m_inPlace = true;
      m_buffer.reset(new (std::nothrow) unsigned char[kBufferBytes]);
      return true;
    }
    // A file we may not write is not replaced behind its owner's back.
    if (::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    // Through a symbolic link the link keeps pointing at the replaced file.
    if (char* real = ::realpath(m_path.c_str(), nullptr)) {
      m_target = real;
      std::free(real);
    }
    keepMode = true;
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Fail(errno);
  }

  const std::string directory = DirectoryOf(m_target);
  for (int attempt = 0; attempt < 64 && m_fd < 0; ++attempt) {
    m_temporary = TemporaryName(directory);
    // 0666 less the umask, like any new file.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    m_temporary.clear();
    return Fail(errno);
  }
  // A replaced file keeps its permissions (its owner only when we are it).
  if (keepMode) ::fchmod(m_fd, mode);
  m_buffer.reset(new (std::nothrow) unsigned char[kBufferBytes]);  // unbuffered without it
  return true;
}

bool AtomicFileWriter::WriteOut(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(m_fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFileWriter::Flush() {
  if (m_used == 0) return true;
  const std::size_t used = m_used;
  m_used = 0;
  return WriteOut(m_buffer.get(), used);
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (m_errno != 0) return false;
  if (m_fd < 0) return Fail(EBADF);
  m_position += size;
  if (m_position > m_end) m_end = m_position;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (!m_buffer) return WriteOut(bytes, size);
  if (size <= kBufferBytes - m_used) {
    std::memcpy(m_buffer.get() + m_used, bytes, size);
    m_used += size;
    return true;
  }
  if (!Flush()) return false;
  if (size >= kBufferBytes) return WriteOut(bytes, size);
  std::memcpy(m_buffer.get(), bytes, size);
  m_used = size;
  return true;
}

bool AtomicFileWriter::WriteZeros(std::size_t size) {
  static const unsigned char kZeros[4096] = {};
  while (size > 0) {
    const std::size_t n = size < sizeof kZeros ? size : sizeof kZeros;
    if (!Write(kZeros, n)) return false;
    size -= n;
  }
  return m_errno == 0;
}

bool AtomicFileWriter::Seek(std::uint64_t position) {
  if (m_errno != 0) return false;
  if (m_fd < 0) return Fail(EBADF);
  if (position == m_position) return true;
  if (m_inPlace) return Fail(ESPIPE);
  if (position > m_end) return Fail(EINVAL);
  if (!Flush()) return false;
  if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) return Fail(errno);
  m_position = position;
  return true;
}

bool AtomicFileWriter::Finish() {
  if (m_committed) return true;
  if (m_errno != 0) {
    CloseAndRemove();
    return false;
  }
  if (m_finished) return true;
  if (m_fd < 0) return Fail(EBADF);
  bool ok = Flush();
  if (ok && !m_inPlace && ::fsync(m_fd) != 0) ok = Fail(errno);
  // A close can report a write that failed late (NFS, quota).
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && ok) ok = Fail(errno);
  if (!ok) {
    CloseAndRemove();
    return false;
  }
  m_finished = true;
  return true;
}

bool AtomicFileWriter::Commit() {
  if (m_committed) return true;
  if (!Finish()) return false;
  if (!m_inPlace && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    Fail(errno);
    CloseAndRemove();
    return false;
  }
  if (!m_inPlace) {
    // The rename itself reaches the disk with the directory; a failure here
    // loses nothing that was there before, so it is not an error.
    const int dir = ::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  m_temporary.clear();
  m_committed = true;
  m_buffer.reset();
  return true;
}

void AtomicFileWriter::CloseAndRemove() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
  m_buffer.reset();
  m_used = 0;
}

void AtomicFileWriter::Discard() {
  if (m_fd >= 0 || !m_temporary.empty()) Fail(ECANCELED);
  CloseAndRemove();
}

std::string AtomicFileWriter::Error() const { return m_path + ": " + Reason(m_errno != 0 ? m_errno : EIO); }

bool WriteFileThrough(const std::string& path, const std::function<bool(AtomicFileWriter&)>& fill,
                      std::string& reason) {
  AtomicFileWriter file(path);
  if (!file.Open()) {
    reason = Reason(file.ErrorNumber());
    return false;
  }
  if (!fill(file)) {
    if (file.Failed()) reason = Reason(file.ErrorNumber());
    return false;
  }
  if (!file.Commit()) {
    reason = Reason(file.ErrorNumber());
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
  AtomicFileWriter writer(path);
  if (writer.Open() && writer.Write(data, size) && writer.Commit()) return true;
  if (error) *error = writer.Error();
  return false;
}
