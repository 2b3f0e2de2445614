#include "image/openexr_writer.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/IexBaseExc.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfOutputFile.h>

#include <Imath/half.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "image/atomic_file_writer.h"
#include "image/float_image.h"

namespace {

// The library's output stream over the program's one file writer. The
// library comes back to fill in the chunk table at the end; a FIFO or device
// cannot be seeked, so its file is made in memory and handed over whole.
//
// The library can lose a failure: a chunk whose compression fails (zlib out of
// memory) is dropped without the exception reaching the caller, and the file
// ends with a zero in its chunk table. The table, the one part written over
// again, is kept here to be checked.
class WriterStream : public Imf::OStream {
 public:
  explicit WriterStream(AtomicFileWriter& file) : Imf::OStream(file.Path().c_str()), m_file(file) {}

  void write(const char c[], int n) override {
    if (n < 0) throw Iex::ArgExc("negative write");
    const std::size_t size = static_cast<std::size_t>(n);
    const std::uint64_t at = tellp();
    if (at < m_end) m_rewritten.insert(m_rewritten.end(), c, c + size);
    m_end = std::max<std::uint64_t>(m_end, at + size);
    if (m_file.WritesInPlace()) {
      if (m_memory.size() < m_at + size) m_memory.resize(m_at + size);
      std::memcpy(m_memory.data() + m_at, c, size);
      m_at += size;
      return;
    }
    if (!m_file.Write(c, size)) throw Iex::IoExc(m_file.Error());
  }
  std::uint64_t tellp() override { return m_file.WritesInPlace() ? m_at : m_file.Position(); }
  void seekp(std::uint64_t position) override {
    if (m_file.WritesInPlace()) {
      if (position > m_memory.size()) throw Iex::ArgExc("seek past the end");
      m_at = static_cast<std::size_t>(position);
      return;
    }
    if (!m_file.Seek(position)) throw Iex::IoExc(m_file.Error());
  }
  // The file made in memory, written out.
  bool Finish() { return !m_file.WritesInPlace() || m_file.Write(m_memory.data(), m_memory.size()); }

  // False when the chunk table written at the end names a chunk that was
  // never written (offset 0).
  bool EveryChunkWritten() const {
    if (m_rewritten.size() % 8 != 0) return false;
    for (std::size_t at = 0; at < m_rewritten.size(); at += 8) {
      std::uint64_t offset = 0;
      std::memcpy(&offset, m_rewritten.data() + at, 8);
      if (offset == 0) return false;
    }
    return true;
  }

 private:
  AtomicFileWriter& m_file;
  std::vector<char> m_memory;
  std::size_t m_at = 0;
  std::uint64_t m_end = 0;         // the end of what was written
  std::vector<char> m_rewritten;  // bytes written over earlier ones: the chunk table
};

// strerror of the writer's first failure, else the library's reason.
std::string Reason(const AtomicFileWriter& file, const std::string& library) {
  return file.Failed() ? std::string(std::strerror(file.ErrorNumber())) : library;
}

}  // namespace

bool WriteOpenExr(const FloatImage& image, const char* path, std::string& error) {
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) {
    error = "empty picture";
    return false;
  }
  AtomicFileWriter file(path);
  if (!file.Open()) {
    error = std::strerror(file.ErrorNumber());
    return false;
  }
  try {
    WriterStream stream(file);
    {
      Imf::Header header(image.m_width, image.m_height);
      header.compression() = Imf::ZIP_COMPRESSION;
      for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::Channel(Imf::HALF));
      Imf::OutputFile out(stream, header);
      // The library does not convert on output: bands of rows are rounded to
      // half here, one band at a time.
      const int width = image.m_width;
      const int band = std::max(1, std::min(image.m_height, (1 << 20) / width));
      std::vector<half> halves(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(band));
      const std::size_t xStride = 3 * sizeof(half);
      const std::size_t yStride = xStride * static_cast<std::size_t>(width);
      for (int first = 0; first < image.m_height; first += band) {
        const int rows = std::min(band, image.m_height - first);
        for (int r = 0; r < rows; ++r) {
          const float* from = image.m_rows[first + r];
          half* to = halves.data() + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(r);
          for (int i = 0; i < 3 * width; ++i) to[i] = half(from[i]);
        }
        // Pixel (x, y) of the file lies at base + x * xStride + y * yStride.
        char* base = reinterpret_cast<char*>(halves.data()) - static_cast<std::ptrdiff_t>(yStride) * first;
        Imf::FrameBuffer frame;
        int c = 0;
        for (const char* name : {"R", "G", "B"})
          frame.insert(name, Imf::Slice(Imf::HALF, base + sizeof(half) * c++, xStride, yStride));
        out.setFrameBuffer(frame);
        out.writePixels(rows);
      }
      // The chunk table is written when `out` closes; a failure there is
      // swallowed by the library but kept by the writer.
    }
    if (!file.Failed() && !stream.EveryChunkWritten()) {
      error = "not enough memory to compress every scanline";
      return false;
    }
    if (!stream.Finish() || !file.Commit()) {
      error = std::strerror(file.ErrorNumber());
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = file.Failed() ? std::strerror(file.ErrorNumber()) : "not enough memory to write it";
    return false;
  } catch (const std::exception& e) {
    error = Reason(file, e.what());
    return false;
  }
  return true;
}
