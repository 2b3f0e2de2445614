// Animation file reading and writing with explicit text-mode line ends.
#include "camera/animation_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "image/atomic_file_writer.h"

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
// Two 32-bit values: the keyframe count and the frame count.
constexpr size_t kHeaderBytes = 8;
// The code below reads and writes seven 4-byte floats per record, so Keyframe must stay at 28
// bytes; another field or padding would break the format.
constexpr size_t kRecordBytes = sizeof(Keyframe);

// Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
void PutUint32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutFloat(std::vector<unsigned char>& out, float f) {
  uint32_t bits;
  // Copying the bits keeps the float exact, NaN payloads included, without breaking aliasing
  // rules.
  std::memcpy(&bits, &f, 4);
  PutUint32(out, bits);
}

uint32_t GetUint32(const unsigned char* p) {
  // Each byte is widened to unsigned before shifting; as a promoted int, 0x80 or more shifted by
  // 24 would not fit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float GetFloat(const unsigned char* p) {
  const uint32_t bits = GetUint32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Undoes the line-end translation while reading from a raw byte source that
// fills a buffer and returns how many bytes it gave (0 at the end).
class LineEndReader {
 public:
  using Fill = std::function<size_t(unsigned char*, size_t)>;
  explicit LineEndReader(Fill fill) : m_fill(std::move(fill)) {}

  // Reads up to `count` content bytes; fewer only at the end of the source.
  size_t Read(unsigned char* out, size_t count) {
    size_t got = 0;
    while (got < count) {
      int b = NextRaw();
      if (b < 0) break;
      // 0D 0A becomes 0A. In 0D 0D 0A the first 0D stands alone and the second is pushed back,
      // then pairs with the 0A, giving 0D 0A. A 0D at the very end is kept. Pairs split across two
      // buffer fills still join, as NextRaw refills between them.
      if (b == kCr) {
        const int next = NextRaw();
        if (next == kLf) {
          b = kLf;
        } else if (next >= 0) {
          m_pushedBack = next;  // a lone 0x0D reads as itself
        }
      }
      out[got++] = static_cast<unsigned char>(b);
    }
    return got;
  }

 private:
  // Gives the next stored byte as 0 to 255, or -1 at the end. The pushed-back byte comes first
  // because it precedes everything left in the buffer.
  int NextRaw() {
    if (m_pushedBack >= 0) {
      const int b = m_pushedBack;
      m_pushedBack = -1;
      return b;
    }
    if (m_pos == m_end) {
      if (m_atEnd) return -1;
      m_end = m_fill(m_buffer, sizeof m_buffer);
      m_pos = 0;
      if (m_end == 0) {
        // The end is remembered, so the source is not asked again after returning 0.
        m_atEnd = true;
        return -1;
      }
    }
    return m_buffer[m_pos++];
  }

  Fill m_fill;
  unsigned char m_buffer[4096];
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_atEnd = false;
  // -1 means empty. One slot is enough, as Read takes the byte back before it looks ahead again.
  int m_pushedBack = -1;
};

// Reads the track from `reader`; `rawSize` is the number of stored bytes, 0
// when unknown.
AnimationLoadResult ReadTrack(LineEndReader& reader, size_t rawSize,
                              KeyframeArray* keyframes, int* frames) {
  AnimationLoadResult result;
  result.status = AnimationLoadStatus::Loaded;
  unsigned char field[4];
  // Stays 0 when the header is cut short, which yields an empty track.
  int32_t count = 0;
  if (reader.Read(field, 4) == 4) count = static_cast<int32_t>(GetUint32(field));
  // Keeps the number as stored, even when it is negative or is limited below.
  result.storedCount = count;
  // A file without this field leaves *frames as the caller set it.
  if (reader.Read(field, 4) == 4) {
    *frames = static_cast<int32_t>(GetUint32(field));
    result.frameCountRead = true;
  }

  // Records the stored bytes can hold, counting a partial one; the content
  // is never longer than the stored bytes.
  size_t present = 0;
  // The guard keeps the unsigned subtraction from wrapping for short files. The division rounds
  // up: 65 stored bytes leave 57 after the header, and (57 + 27) / 28 gives 3, two whole records
  // and a partial one.
  if (rawSize > kHeaderBytes) {
    present = (rawSize - kHeaderBytes + kRecordBytes - 1) / kRecordBytes;
  }
  const size_t limit = present + kMaxMissingAnimationRecords;
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // Without this limit a corrupt count could demand a huge reservation and an endless run of zero
  // keyframes.
  if (n > limit) {
    n = limit;
    result.countLimited = true;
  }

  // Cleared before reserving, so running out of memory there leaves an empty track and not the old
  // one.
  keyframes->RemoveAll();
  try {
    keyframes->Reserve(static_cast<int>(n));
  } catch (const std::bad_alloc&) {
    result.status = AnimationLoadStatus::OutOfMemory;
    return result;
  }
  for (size_t i = 0; i < n; ++i) {
    // Zeroed afresh for each record, so a missing tail does not inherit bytes from the keyframe
    // before it.
    unsigned char record[kRecordBytes] = {};
    reader.Read(record, kRecordBytes);  // a short read leaves the rest zero
    Keyframe k;
    k.theta = GetFloat(record + 0);
    k.phi = GetFloat(record + 4);
    k.up.x = GetFloat(record + 8);
    k.up.y = GetFloat(record + 12);
    k.up.z = GetFloat(record + 16);
    k.fovX = GetFloat(record + 20);
    k.fovY = GetFloat(record + 24);
    keyframes->Add(k);
  }
  return result;
}

}  // namespace

std::vector<unsigned char> EncodeAnimationContent(const KeyframeArray& keyframes,
                                                  int frames) {
  std::vector<unsigned char> content;
  const int n = keyframes.GetSize();
  content.reserve(kHeaderBytes + kRecordBytes * static_cast<size_t>(n));
  PutUint32(content, static_cast<uint32_t>(n));
  PutUint32(content, static_cast<uint32_t>(frames));
  for (int i = 0; i < n; ++i) {
    const Keyframe& k = keyframes.ElementAt(i);
    // This order must match the offsets 0 to 24 that ReadTrack uses.
    for (float f : {k.theta, k.phi, k.up.x, k.up.y, k.up.z, k.fovX, k.fovY}) {
      PutFloat(content, f);
    }
  }
  return content;
}

std::vector<unsigned char> EncodeLineEnds(const std::vector<unsigned char>& content) {
  std::vector<unsigned char> stored;
  // The extra eighth is an estimate for inserted bytes; the vector grows if more are needed.
  stored.reserve(content.size() + content.size() / 8);
  for (unsigned char b : content) {
    // Applies to any 0A byte, including those inside floats and counts. Content 0D 0A is stored as
    // 0D 0D 0A, which reads back unchanged.
    if (b == kLf) stored.push_back(kCr);
    stored.push_back(b);
  }
  return stored;
}

std::vector<unsigned char> DecodeLineEnds(const unsigned char* stored, size_t size) {
  std::vector<unsigned char> content;
  content.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    // Drops just the 0D; the 0A is copied on the next pass. The results match LineEndReader's.
    if (stored[i] == kCr && i + 1 < size && stored[i + 1] == kLf) continue;
    content.push_back(stored[i]);
  }
  return content;
}

bool SaveAnimationFile(const char* path, const KeyframeArray& keyframes, int frames,
                       AnimationSaveStatus* status, std::string* reason) {
  AnimationSaveStatus s = AnimationSaveStatus::Saved;
  AtomicFileWriter file(path ? path : "");
  try {
    // The whole file is encoded in memory before opening, so a failed allocation here happens
    // before any file work.
    const std::vector<unsigned char> stored = EncodeLineEnds(EncodeAnimationContent(keyframes, frames));
    if (!file.Open()) {
      s = AnimationSaveStatus::CannotOpen;
    } else if (!file.Write(stored.data(), stored.size()) || !file.Commit()) {
      s = AnimationSaveStatus::WriteFailed;
    }
    if (s != AnimationSaveStatus::Saved && reason) *reason = file.Error();
  } catch (const std::bad_alloc&) {
    s = AnimationSaveStatus::WriteFailed;  // the previous file is untouched
    if (reason) *reason = "not enough memory for saving " + file.Path();
  }
  if (status) *status = s;
  return s == AnimationSaveStatus::Saved;
}

AnimationLoadResult LoadAnimationFile(const char* path, KeyframeArray* keyframes,
                                      int* frames) {
  FILE* file = std::fopen(path, "rb");
  // Returns before ReadTrack, so the caller's keyframes and frame count are untouched.
  if (!file) return AnimationLoadResult{};
  struct stat info;
  // On POSIX systems fopen can open a directory for reading, so it has to be turned away here.
  if (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return AnimationLoadResult{};
  }
  // A pipe or device has no size: only the missing-record allowance applies.
  const size_t rawSize = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  // The reader pulls from the file on demand, so the file must stay open until ReadTrack returns.
  LineEndReader reader([file](unsigned char* buffer, size_t capacity) {
    return std::fread(buffer, 1, capacity, file);
  });
  const AnimationLoadResult result = ReadTrack(reader, rawSize, keyframes, frames);
  std::fclose(file);
  return result;
}

AnimationLoadResult ReadAnimationFromMemory(const unsigned char* stored, size_t size,
                                            KeyframeArray* keyframes, int* frames) {
  size_t offset = 0;
  // `offset` is captured by reference and carries the position from one fill to the next; at the
  // end n is 0, which LineEndReader takes as the end of the source.
  LineEndReader reader([&](unsigned char* buffer, size_t capacity) -> size_t {
    const size_t n = std::min(capacity, size - offset);
    // Skipping empty copies also keeps a null `stored` with size 0 away from memcpy.
    if (n > 0) std::memcpy(buffer, stored + offset, n);
    offset += n;
    return n;
  });
  return ReadTrack(reader, size, keyframes, frames);
}
