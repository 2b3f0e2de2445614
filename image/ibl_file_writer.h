// Writing one output file all or nothing: the bytes go to a temporary file
// beside the target, which is flushed, synced and renamed over the target
// only when everything was written; on any failure the temporary is removed
// and an old target is kept. Held by tests/image/ibl_file_writer_test.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class IblFileWriter {
 public:
  IblFileWriter() = default;
  ~IblFileWriter();
  IblFileWriter(const IblFileWriter&) = delete;
  IblFileWriter& operator=(const IblFileWriter&) = delete;

  // false with Error() set when the temporary cannot be created.
  bool Open(const std::string& target);
  // Remembers the first failure; later writes are skipped.
  void Write(const void* data, std::size_t size);
  void Zeros(std::size_t size);
  std::size_t Written() const { return m_written; }
  // Flush, fsync, close and rename. false with Error() set on any failure.
  bool Commit();
  // The reason of the first failure, e.g. "No space left on device".
  const std::string& Error() const { return m_error; }

 private:
  void Fail(const char* what);
  void Discard();

  std::FILE* m_file = nullptr;
  std::string m_target;
  std::string m_temporary;
  std::string m_error;
  std::size_t m_written = 0;
};
