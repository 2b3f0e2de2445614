#include "image/openexr_reader.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfEnvmapAttribute.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/IexBaseExc.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/parallel_for.h"
#include "image/float_image.h"
#include "image/picture_allocation.h"

namespace {

const char* CompressionName(Imf::Compression c) {
  switch (c) {
    case Imf::NO_COMPRESSION: return "none";
    case Imf::RLE_COMPRESSION: return "rle";
    case Imf::ZIPS_COMPRESSION: return "zips";
    case Imf::ZIP_COMPRESSION: return "zip";
    case Imf::PIZ_COMPRESSION: return "piz";
    case Imf::PXR24_COMPRESSION: return "pxr24";
    case Imf::B44_COMPRESSION: return "b44";
    case Imf::B44A_COMPRESSION: return "b44a";
    case Imf::DWAA_COMPRESSION: return "dwaa";
    case Imf::DWAB_COMPRESSION: return "dwab";
    default: return "unknown";
  }
}

// Scanlines a chunk of a scanline part holds, as the file format fixes them.
int ScanlinesPerChunk(Imf::Compression c) {
  switch (c) {
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION: return 16;
    case Imf::PIZ_COMPRESSION:
    case Imf::B44_COMPRESSION:
    case Imf::B44A_COMPRESSION:
    case Imf::DWAA_COMPRESSION: return 32;
    case Imf::DWAB_COMPRESSION: return 256;
    default: return 1;
  }
}

const char* PixelTypeName(Imf::PixelType t) {
  switch (t) {
    case Imf::HALF: return "half";
    case Imf::FLOAT: return "float";
    case Imf::UINT: return "uint";
    default: return "unknown";
  }
}

// Sizes the library refuses before it allocates for them (offset tables,
// tile buffers): far beyond any picture that can be held, far below what a
// few hostile header bytes can claim.
constexpr int kMaxSide = 1 << 20;
constexpr int kMaxTileSide = 1 << 13;

// The limits are global to the library and must be set before a File is constructed, because its
// constructor already parses the headers.
void LimitLibrarySizes() {
  static std::once_flag once;
  std::call_once(once, [] {
    Imf::Header::setMaxImageSize(kMaxSide, kMaxSide);
    Imf::Header::setMaxTileSize(kMaxTileSide, kMaxTileSide);
  });
}

// Whether `count` more threads can run at once (a process or address-space
// limit may allow fewer).
bool ThreadsCanStart(int count) {
  std::promise<void> release;
  const std::shared_future<void> go = release.get_future().share();
  std::vector<std::thread> started;
  bool ok = true;
  try {
    started.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) started.emplace_back([go] { go.wait(); });
  } catch (const std::exception&) {
    ok = false;
  }
  release.set_value();
  for (std::thread& t : started) t.join();
  return ok;
}

// The library decodes chunks on worker threads of its own pool, sized to the
// program's thread count (none with one thread); the decoded values do not
// depend on their number. A pool one of whose threads fails to start frees
// what its started threads still use (they crash later), so the pool is only
// asked for threads known to start; else the library decodes on the calling
// thread.
void SizeLibraryThreads() {
  static std::mutex mutex;
  static int current = -1;
  const int threads = ThreadCount() > 1 ? ThreadCount() : 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (threads == current) return;
  current = threads;
  try {
    Imf::setGlobalThreadCount(threads > 0 && ThreadsCanStart(threads) ? threads : 0);
  } catch (const std::exception&) {
    try {
      Imf::setGlobalThreadCount(0);
    } catch (const std::exception&) {
    }
  }
}

// Deep parts fail this test: they store a varying number of samples per pixel, which the fixed
// three floats per pixel of ReadRows cannot take.
bool IsFlatPart(const Imf::Header& header) {
  if (!header.hasType()) return true;  // single-part files name no type
  return header.type() == Imf::SCANLINEIMAGE || header.type() == Imf::TILEDIMAGE;
}

}  // namespace

// The size is tested first, so a head shorter than four bytes is never indexed.
bool HasOpenExrMagic(const unsigned char* head, std::size_t size) {
  return size >= 4 && head[0] == 0x76 && head[1] == 0x2f && head[2] == 0x31 && head[3] == 0x01;
}

const char* ExrEnvmapName(ExrEnvmap envmap) {
  switch (envmap) {
    case ExrEnvmap::LatLong: return "latlong";
    case ExrEnvmap::Cube: return "cube";
    case ExrEnvmap::None: break;
  }
  return "none";
}

// Reads from a block of memory, for the in-memory seam the fuzzer uses.
class OpenExrReader::MemoryStream : public Imf::IStream {
 public:
  // The block is not copied. It must stay alive as long as the reader holds the file, since
  // ReadRows still fetches pixel data through this stream.
  MemoryStream(const void* data, std::size_t size)
      : Imf::IStream("memory"), m_data(static_cast<const char*>(data)), m_size(size) {}
  bool read(char c[], int n) override {
    // m_at never exceeds m_size, so the subtraction cannot wrap. With 10 bytes and m_at at 8, a
    // read of 3 throws because only 2 are left.
    if (n < 0 || static_cast<std::size_t>(n) > m_size - m_at) throw Iex::InputExc("unexpected end of file");
    std::memcpy(c, m_data + m_at, static_cast<std::size_t>(n));
    m_at += static_cast<std::size_t>(n);
    return m_at < m_size;
  }
  std::uint64_t tellg() override { return m_at; }
  void seekg(std::uint64_t position) override {
    // A seek exactly to the end is allowed; anything beyond would break the m_at <= m_size rule
    // that read relies on.
    if (position > m_size) throw Iex::InputExc("seek past the end of the file");
    m_at = static_cast<std::size_t>(position);
  }

 private:
  const char* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// Members are destroyed in reverse order: the part goes before the file it belongs to, and the
// file before the stream it reads from.
struct OpenExrReader::File {
  explicit File(const char* path) : file(path) {}
  // The 0 asks for no library threads for a file read from memory, which is why OpenMemory does
  // not size the pool.
  explicit File(std::unique_ptr<MemoryStream> memory)
      : stream(std::move(memory)), file(*stream, 0) {}
  std::unique_ptr<MemoryStream> stream;  // before file: it is constructed first
  Imf::MultiPartInputFile file;
  std::unique_ptr<Imf::InputPart> part;
  Imath::Box2i display;
  Imath::Box2i data;
  // The channel read into red, green and blue (Y three times for grey).
  std::string names[3];
  std::vector<float> scratch;  // a band of the data window when it is wider than the display window
};

OpenExrReader::OpenExrReader() = default;
OpenExrReader::~OpenExrReader() = default;

// The previous file is dropped first, so after a failed open ReadRows reports that no file is open
// instead of serving old pixels.
bool OpenExrReader::Open(const char* path, std::string& error) {
  m_file.reset();
  m_info = ExrInfo{};
  LimitLibrarySizes();
  SizeLibraryThreads();
  try {
    return OpenFile(std::make_unique<File>(path), error);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unreadable OpenEXR file";
  }
  return false;
}

bool OpenExrReader::OpenMemory(const void* data, std::size_t size, std::string& error) {
  m_file.reset();
  m_info = ExrInfo{};
  LimitLibrarySizes();
  try {
    return OpenFile(std::make_unique<File>(std::make_unique<MemoryStream>(data, size)), error);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unreadable OpenEXR file";
  }
  return false;
}

bool OpenExrReader::OpenFile(std::unique_ptr<File> file, std::string& error) {
  try {
    const int parts = file->file.parts();
    int chosen = -1;
    bool grey = false;
    for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
      for (int i = 0; i < parts && chosen < 0; ++i) {
        const Imf::Header& header = file->file.header(i);
        if (!IsFlatPart(header)) continue;
        const Imf::ChannelList& channels = header.channels();
        const bool rgb = channels.findChannel("R") && channels.findChannel("G") && channels.findChannel("B");
        const bool y = channels.findChannel("Y") != nullptr;
        if (pass == 0 ? rgb : y) {
          chosen = i;
          grey = pass == 1;
        }
      }
    }
    if (chosen < 0) {
      error = "no part with R, G and B or Y channels";
      return false;
    }
    const Imf::Header& header = file->file.header(chosen);
    file->display = header.displayWindow();
    file->data = header.dataWindow();
    const long long width = static_cast<long long>(file->display.max.x) - file->display.min.x + 1;
    const long long height = static_cast<long long>(file->display.max.y) - file->display.min.y + 1;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
      error = "display window of invalid size";
      return false;
    }
    ExrInfo info;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.part = chosen;
    info.partCount = parts;
    info.grey = grey;
    info.tiled = header.hasTileDescription();
    info.compression = CompressionName(header.compression());
    info.rowsPerChunk = info.tiled ? static_cast<int>(header.tileDescription().ySize)
                                   : ScanlinesPerChunk(header.compression());
    const Imf::ChannelList& channels = header.channels();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
      if (info.channels++) info.channelNames += ',';
      info.channelNames += it.name();
    }
    if (grey) {
      file->names[0] = file->names[1] = file->names[2] = "Y";
    } else {
      file->names[0] = "R";
      file->names[1] = "G";
      file->names[2] = "B";
    }
    for (int c = 0; c < 3; ++c) {
      const char* type = PixelTypeName(channels.findChannel(file->names[c])->type);
      if (info.pixelType.empty()) info.pixelType = type;
      else if (info.pixelType != type) info.pixelType = "mixed";
    }
    if (const auto* envmap = header.findTypedAttribute<Imf::EnvmapAttribute>("envmap")) {
      info.envmap = envmap->value() == Imf::ENVMAP_CUBE ? ExrEnvmap::Cube : ExrEnvmap::LatLong;
    }
    // The data window relative to the display window, in int range.
    const long long relative[4] = {static_cast<long long>(file->data.min.x) - file->display.min.x,
                                   static_cast<long long>(file->data.min.y) - file->display.min.y,
                                   static_cast<long long>(file->data.max.x) - file->display.min.x,
                                   static_cast<long long>(file->data.max.y) - file->display.min.y};
    for (long long v : relative) {
      if (v < -0x3FFFFFFF || v > 0x3FFFFFFF) {
        error = "data window out of range";
        return false;
      }
    }
    info.dataX0 = static_cast<int>(relative[0]);
    info.dataY0 = static_cast<int>(relative[1]);
    info.dataX1 = static_cast<int>(relative[2]);
    info.dataY1 = static_cast<int>(relative[3]);
    file->part = std::make_unique<Imf::InputPart>(file->file, chosen);
    m_file = std::move(file);
    m_info = info;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unreadable OpenEXR file";
  }
  m_file.reset();
  return false;
}

// rgb must hold 3 * width * count floats, rows packed without padding. After a failure it may be
// partly filled.
bool OpenExrReader::ReadRows(int first, int count, float* rgb, std::string& error) {
  if (!m_file) {
    error = "no OpenEXR file open";
    return false;
  }
  // Subtracting count avoids overflow in first + count. With 100 rows, first 90 and count 20 fail,
  // since 90 > 80.
  if (first < 0 || count < 0 || first > m_info.height - count) {
    error = "rows outside the picture";
    return false;
  }
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(m_info.width);
  // Cleared up front, because pixels outside the data window are not written again.
  std::fill(rgb, rgb + rowFloats * static_cast<std::size_t>(count), 0.0f);
  // Rows of the band that the data window covers, in display coordinates.
  const int y0 = std::max(first, m_info.dataY0);
  // The end is inclusive. A count of 0 gives y1 < y0 and leaves through the early return as a
  // success, as does a band the data window misses.
  const int y1 = std::min(first + count - 1, m_info.dataY1);
  const int x0 = std::max(0, m_info.dataX0);
  const int x1 = std::min(m_info.width - 1, m_info.dataX1);
  if (y0 > y1 || x0 > x1) return true;
  try {
    // Only the width decides: readPixels takes a row range but no column range, so data sticking
    // out sideways would spill into neighbouring rows of rgb.
    const bool fits = m_info.dataX0 >= 0 && m_info.dataX1 < m_info.width;
    // The library writes pixel (x, y) of the data window, in file
    // coordinates, at base + x * xStride + y * yStride.
    float* target = nullptr;
    std::ptrdiff_t firstColumn = 0;  // display column of the target's column 0
    std::size_t targetRowFloats = rowFloats;
    if (fits) {
      target = rgb + static_cast<std::size_t>(y0 - first) * rowFloats;
    } else {
      const std::size_t dataWidth = static_cast<std::size_t>(m_info.dataX1) - m_info.dataX0 + 1;
      targetRowFloats = 3 * dataWidth;
      // The library writes whole rows of the data window: a data window far
      // wider than the picture must not take more memory than a picture may.
      if (targetRowFloats * sizeof(float) * static_cast<std::size_t>(y1 - y0 + 1) > PictureAllocationLimit()) {
        error = "data window too wide to read";
        return false;
      }
      // assign keeps the capacity, so later bands of the same size reuse the memory.
      m_file->scratch.assign(targetRowFloats * static_cast<std::size_t>(y1 - y0 + 1), 0.0f);
      target = m_file->scratch.data();
      firstColumn = m_info.dataX0;
    }
    const std::ptrdiff_t xStride = 3 * sizeof(float);
    const std::ptrdiff_t yStride = static_cast<std::ptrdiff_t>(targetRowFloats * sizeof(float));
    const std::ptrdiff_t fileX0 = m_file->display.min.x + firstColumn;  // file x of the target's column 0
    const std::ptrdiff_t fileY0 = m_file->display.min.y + y0;           // file y of the target's row 0
    // Shifts the base so that file coordinates land in the target. If the display window starts at
    // (100, 50) and y0 is 4, the base lies 100 * 12 bytes and 54 rows before target, and file
    // pixel (100, 54) falls exactly on it.
    char* origin = reinterpret_cast<char*>(target) - fileX0 * xStride - fileY0 * yStride;
    Imf::FrameBuffer frame;
    const int channelsToRead = m_info.grey ? 1 : 3;
    for (int c = 0; c < channelsToRead; ++c) {
      // The FLOAT slice makes the library convert half and uint samples. The offset of c floats
      // interleaves the channels.
      frame.insert(m_file->names[c], Imf::Slice(Imf::FLOAT, origin + c * static_cast<std::ptrdiff_t>(sizeof(float)),
                                                xStride, yStride, 1, 1, 0.0));
    }
    m_file->part->setFrameBuffer(frame);
    // Both row numbers are inclusive and lie inside the data window thanks to the clipping above;
    // the library throws for rows outside it.
    m_file->part->readPixels(static_cast<int>(fileY0), static_cast<int>(m_file->display.min.y + y1));
    if (!fits) {
      for (int y = y0; y <= y1; ++y) {
        // Skips the columns left of the picture: with dataX0 at -10 and x0 at 0, copying starts 30
        // floats into the scratch row.
        const float* from = m_file->scratch.data() + static_cast<std::size_t>(y - y0) * targetRowFloats +
                            3 * static_cast<std::size_t>(x0 - m_info.dataX0);
        float* to = rgb + static_cast<std::size_t>(y - first) * rowFloats + 3 * static_cast<std::size_t>(x0);
        std::memcpy(to, from, 3 * sizeof(float) * static_cast<std::size_t>(x1 - x0 + 1));
      }
    }
    if (m_info.grey) {
      // Y was read into the red slot only and is now spread to green and blue, just over the
      // columns that hold data.
      for (int y = y0; y <= y1; ++y) {
        float* row = rgb + static_cast<std::size_t>(y - first) * rowFloats;
        for (int x = x0; x <= x1; ++x) row[3 * x + 1] = row[3 * x + 2] = row[3 * x];
      }
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "damaged OpenEXR pixel data";
  }
  return false;
}

bool LoadOpenExr(const char* path, FloatImage& image, ExrInfo* info, std::string& error) {
  OpenExrReader reader;
  if (!reader.Open(path, error)) {
    image.Free();
    return false;
  }
  // Filled before the allocation, so the caller learns the picture's size even when memory for it
  // runs out.
  if (info) *info = reader.Info();
  if (!AllocatePicture(image, reader.Info().width, reader.Info().height, error)) return false;
  // The whole picture is read as one band starting at row 0, which relies on the image's rows
  // lying back to back in one block.
  if (!reader.ReadRows(0, image.m_height, image.m_rows[0], error)) {
    image.Free();
    return false;
  }
  return true;
}
