// A corpus of damaged files fed through the main window's own load commands
// (Load Cubemap, Load Diffusemap, Load Panorama, animation Load). Each row
// states the outcome the file must give: the message or file-name box text,
// and what the command must leave in place (layer textures, the environment
// image, the panorama, the keyframes). The table of outcomes is printed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "image/byte_image.h"
#include "image/environment_layout.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Adds the characters alone, with no terminating zero, so a text field in a built file is as long
// as its text.
void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Writes the low byte first whatever the host's byte order, as BMP headers and the animation
// records here need: 54 becomes 36 00 00 00 in hex.
void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
// Cuts and never lengthens: resize would pad with zero bytes if size were past the end, and
// std::min prevents that. The argument is taken by value, so the good file it is cut from stays
// whole.
Bytes Truncated(Bytes b, size_t size) {
  b.resize(std::min(size, b.size()));
  return b;
}

// Radiance file: header, empty line, the resolution line, then `pixels`
// flat RGBE pixels (0x80 0x40 0x20 0x81: 1.0, 0.5, 0.25).
Bytes Hdr(const std::string& resolution, size_t pixels, const std::string& lineEnd = "\n") {
  // The resolution text and the pixel count are separate arguments, so a row can declare one size
  // and supply the data of another.
  Bytes b;
  // The resolution line ends in a plain newline whatever lineEnd is. With the default ending the
  // lines take 11 + 23 + 1 bytes, and "-Y 16 +X 12" adds 12 more, 47 in all.
  Append(b, "#?RADIANCE" + lineEnd + "FORMAT=32-bit_rle_rgbe" + lineEnd + lineEnd + resolution + "\n");
  // A pixel starts with 0x80, not with the bytes 2, 2 that open a run-length coded row, so the
  // data reads as flat pixels.
  for (size_t i = 0; i < pixels; ++i) b.insert(b.end(), {0x80, 0x40, 0x20, 0x81});
  return b;
}
// Used twice: the corpus cuts pieces from it, and the test loads it as the good data that a failed
// load must leave alone. It takes 47 + 768 = 815 bytes.
const Bytes kGoodHdr = Hdr("-Y 16 +X 12", 12 * 16);  // a 12 x 16 cross, 4 x 4 faces

// 24-bit BMP: the 14-byte file header, the 40-byte info header, then
// `dataBytes` bytes of pixels.
Bytes Bmp(int32_t width, int32_t height, size_t dataBytes, uint16_t bits = 24) {
  // The size fields follow dataBytes, not width and height, so a row can announce a picture its
  // pixels do not fill.
  Bytes b;
  Append(b, "BM");                                       // bfType
  Append32(b, static_cast<uint32_t>(54 + dataBytes));   // bfSize
  Append32(b, 0);                                        // bfReserved1, bfReserved2
  Append32(b, 54);                                       // bfOffBits
  Append32(b, 40);                                       // biSize
  // The cast keeps the two's complement bits, so a negative height is stored as BMP defines it: -4
  // becomes FC FF FF FF.
  Append32(b, static_cast<uint32_t>(width));             // biWidth
  Append32(b, static_cast<uint32_t>(height));            // biHeight
  Append16(b, 1);                                        // biPlanes
  Append16(b, bits);                                     // biBitCount
  Append32(b, 0);                                        // biCompression (BI_RGB)
  Append32(b, static_cast<uint32_t>(dataBytes));         // biSizeImage
  // Four zero fields of 4 bytes complete the 40-byte info header. Pixels therefore start at 14 +
  // 40 = 54, the value written as bfOffBits.
  for (int i = 0; i < 4; ++i) Append32(b, 0);            // resolutions, colour counts
  // The cast wraps the pattern at 256, so i = 37 gives 259 - 256 = 3.
  for (size_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<unsigned char>(i * 7));
  return b;
}
// 8 pixels of 3 bytes fill 24 bytes, already a multiple of 4, so the rows need no padding. The
// file is 54 + 96 = 150 bytes long.
const Bytes kGoodBmp = Bmp(8, 4, 24 * 4);  // stride 24 bytes

// Animation file content (no byte 0x0A in these values): count, frames,
// then `records` records of seven floats 0.25 .. 1.75.
Bytes Ani(int32_t count, int32_t frames, int records) {
  // The count in the header and the number of records are independent, which lets a row announce
  // more keyframes than it holds. The size is 8 + 28 * records bytes.
  Bytes b;
  Append32(b, static_cast<uint32_t>(count));
  Append32(b, static_cast<uint32_t>(frames));
  for (int r = 0; r < records; ++r)
    for (int f = 0; f < 7; ++f) {
      const float v = 0.25f * static_cast<float>(f + 1);
      uint32_t bits;
      // Copies the float's bit pattern; a cast to uint32_t would store the rounded value instead,
      // and reading through a cast pointer would break the aliasing rules.
      std::memcpy(&bits, &v, 4);
      Append32(b, bits);
    }
  return b;
}

// The standard fixes the output of mt19937 for a given seed, so a garbage row has the same bytes
// on each run and a failure can be repeated. The cast keeps the low 8 bits of a number.
Bytes Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (auto& byte : b) byte = static_cast<unsigned char>(random());
  return b;
}

// The order matters: the test uses the value as an index into kExtensions.
enum class Command { Cubemap, Diffusemap, Panorama, Animation };
const char* CommandName(Command c) {
  switch (c) {
    case Command::Cubemap: return "Load Cubemap";
    case Command::Diffusemap: return "Load Diffusemap";
    case Command::Panorama: return "Load Panorama";
    case Command::Animation: return "Load (animation)";
  }
  return "";
}

// The test's switch turns each value into checks on the window; CannotLoadUntouched and
// UnknownLayout share one case and differ in the message's first line.
enum class Expect {
  CannotLoadUntouched,  // "Cannot Load File" and "file: reason"; layers and the environment image as they were
  UnknownLayout,        // the layout refusal and "file: size"; layers and the environment image as they were
  PanoramaError,        // box "ERROR LOADING FILE", no pixels, no message
  PanoramaKept,         // box shows the path, the earlier picture kept, no message
  AnimationError,       // "Error Loading Animation", box emptied, keyframes kept
  AnimationLoaded,      // no message; `keyframes` keyframes and `frames` frames
};

// Rows are filled by position in Corpus(), so moving a member changes what the braces there mean.
// A name that begins with "truncated" also makes the test print `frames` as the cut position.
struct Row {
  const char* name;
  Command command;
  Bytes bytes;  // the file's content
  Expect expect;
  // For AnimationLoaded a negative value here or in `frames` means that the number is not checked.
  int keyframes = 0;
  int frames = 0;
  // Directory makes a folder at the path and ignores `bytes`. Unreadable writes `bytes` first and
  // then takes the permissions away.
  enum class Kind { File, Directory, Unreadable } kind = Kind::File;
  const char* message = nullptr;  // AnimationLoaded: the one message expected, if any
};

// Builds the rows in a fixed order, and a row's index also names its file on disk. The two
// cube-map commands share one set of rows because a damaged file must have the same outcome for
// both.
std::vector<Row> Corpus() {
  std::vector<Row> rows;
  // 815 - 768 = 47, the length of everything before the first pixel.
  const size_t hdrHeader = kGoodHdr.size() - 12 * 16 * 4;
  for (Command c : {Command::Cubemap, Command::Diffusemap}) {
    // Every failed load leaves the environment as it was: the file is read
    // into an image of its own.
    const Expect failed = Expect::CannotLoadUntouched;
    // The cuts fall in the first line, the FORMAT line, the resolution line (44, just before the
    // width), right after the header (47), one byte into the pixels, one byte short of eight full
    // rows (47 + 383 = 430), and one byte before the end.
    for (size_t at : {size_t{0}, size_t{1}, size_t{10}, size_t{30}, hdrHeader - 3, hdrHeader, hdrHeader + 1,
                      hdrHeader + 383, kGoodHdr.size() - 1}) {
      rows.push_back({"truncated", c, Truncated(kGoodHdr, at), failed});
      rows.back().frames = static_cast<int>(at);  // shown in the table
    }
    // 17 rows of 12 pixels are declared and 16 are supplied, so the data ends 48 bytes early.
    rows.push_back({"fewer rows than declared", c, Hdr("-Y 17 +X 12", 12 * 16), failed});
    // The size asks for 10^12 pixels and the file holds four. The load must end in an ordinary
    // refusal, not in an exhausted memory or a crash.
    rows.push_back({"huge declared size", c, Hdr("-Y 1000000 +X 1000000", 4), failed});
    // Each side is the largest 32-bit int, so the product no longer fits 32 bits. The next row
    // goes further: its height alone does not fit.
    rows.push_back({"largest declared size", c, Hdr("-Y 2147483647 +X 2147483647", 4), failed});
    rows.push_back({"overflowing size", c, Hdr("-Y 99999999999 +X 12", 4), failed});
    rows.push_back({"zero height", c, Hdr("-Y 0 +X 12", 0), failed});
    rows.push_back({"zero width", c, Hdr("-Y 16 +X 0", 0), failed});
    rows.push_back({"negative size", c, Hdr("-Y -16 +X 12", 12 * 16), failed});
    // 47 - 12 = 35 bytes: the cut is right after the empty line, so the header is complete but no
    // size follows.
    rows.push_back({"no resolution line", c, Truncated(kGoodHdr, hdrHeader - 12), failed});
    // The pixels are complete; the line endings alone must make this load fail.
    rows.push_back({"CRLF header", c, Hdr("-Y 16 +X 12", 12 * 16, "\r\n"), failed});
    Bytes badRun = Hdr("-Y 16 +X 12", 0);
    // 2, 2, 0, 12 opens a run-length coded row of 12 pixels. The code 200 then means a run of 200
    // - 128 = 72 equal bytes, far past the 12 the row can take.
    for (int row = 0; row < 16; ++row) badRun.insert(badRun.end(), {2, 2, 0, 12, 200, 1, 2, 3});
    rows.push_back({"run-length run too long", c, badRun, failed});
    rows.push_back({"garbage", c, Garbage(700, 9), failed});
    // The pixels of this row and the next are complete (2 * 3 = 6, 20 * 12 = 240), so decoding
    // succeeds and the shape is the one reason to refuse them.
    rows.push_back({"neither cross, strip nor panorama (2 x 3)", c, Hdr("-Y 3 +X 2", 6), Expect::UnknownLayout});
    rows.push_back({"neither cross, strip nor panorama (20 x 12)", c, Hdr("-Y 12 +X 20", 240), Expect::UnknownLayout});
    // fopen opens a folder; reading it then fails, as for any damaged file.
    rows.push_back({"a directory", c, {}, failed, 0, 0, Row::Kind::Directory});
    rows.push_back({"unreadable (mode 000)", c, kGoodHdr, Expect::CannotLoadUntouched, 0, 0, Row::Kind::Unreadable});
  }

  const Command p = Command::Panorama;
  // Cuts below 54 leave the headers incomplete, and the earlier picture must stay. From 54 on the
  // headers are whole and the pixels are missing, and then the earlier picture is expected to be
  // gone.
  for (size_t at : {size_t{0}, size_t{2}, size_t{14}, size_t{53}}) {
    rows.push_back({"truncated in the headers", p, Truncated(kGoodBmp, at), Expect::PanoramaKept});
    rows.back().frames = static_cast<int>(at);
  }
  for (size_t at : {size_t{54}, size_t{60}, kGoodBmp.size() - 1}) {
    rows.push_back({"truncated in the pixels", p, Truncated(kGoodBmp, at), Expect::PanoramaError});
    rows.back().frames = static_cast<int>(at);
  }
  // Five rows of 24 bytes need 120 bytes and the file has 96.
  rows.push_back({"taller than its data", p, Bmp(8, 5, 24 * 4), Expect::PanoramaError});
  rows.push_back({"huge declared size", p, Bmp(1000000, 1000000, 24), Expect::PanoramaError});
  rows.push_back({"largest declared size", p, Bmp(0x7FFFFFFF, 0x7FFFFFFF, 24), Expect::PanoramaError});
  rows.push_back({"zero width", p, Bmp(0, 4, 24), Expect::PanoramaKept});
  rows.push_back({"zero height", p, Bmp(8, 0, 24), Expect::PanoramaKept});
  // The 96 bytes would fill 8 x 4 pixels, so the sign of the height is all that sets this file
  // apart from a good one.
  rows.push_back({"negative height (top-down)", p, Bmp(8, -4, 96), Expect::PanoramaKept});
  rows.push_back({"garbage", p, Garbage(300, 5), Expect::PanoramaKept});
  rows.push_back({"a directory", p, {}, Expect::PanoramaKept, 0, 0, Row::Kind::Directory});
  rows.push_back({"unreadable (mode 000)", p, kGoodBmp, Expect::PanoramaKept, 0, 0, Row::Kind::Unreadable});

  const Command a = Command::Animation;
  // No count and no frame count can be read, so the keyframes end at 0 while the frame count keeps
  // the 77 the test sets before the load.
  rows.push_back({"empty", a, {}, Expect::AnimationLoaded, 0, 77});
  rows.push_back({"count cut short", a, Truncated(Ani(3, 5, 3), 3), Expect::AnimationLoaded, 0, 77});
  // Six bytes hold the whole count and half of the frame count: 2 keyframes result, and the frame
  // count stays 77.
  rows.push_back({"frame count cut short", a, Truncated(Ani(2, 5, 2), 6), Expect::AnimationLoaded, 2, 77});
  // The announced count wins over the data here: 3 keyframes are expected although one record is
  // present.
  rows.push_back({"count 3, one record", a, Ani(3, 5, 1), Expect::AnimationLoaded, 3, 5});
  // 8 + 28 + 13 = 49 bytes: the header, one whole record, and 13 of the second record's 28 bytes.
  rows.push_back({"record cut short", a, Truncated(Ani(2, 5, 2), 8 + 28 + 13), Expect::AnimationLoaded, 2, 5});
  rows.push_back({"zero count", a, Ani(0, 5, 2), Expect::AnimationLoaded, 0, 5});
  rows.push_back({"negative count", a, Ani(-5, 5, 2), Expect::AnimationLoaded, 0, 5});
  // A huge count must not be allocated as announced. The expected 1025 keyframes are the one
  // record present plus 1024, and this is the one animation row that expects a message with its
  // load.
  rows.push_back({"huge count", a, Ani(0x7FFFFFFF, 5, 1), Expect::AnimationLoaded, 1 + 1024, 5, Row::Kind::File,
                  "The animation file announces 2147483647 keyframes, more than it holds; 1025 were loaded."});
  // The numbers come from random bytes, so both are left unchecked. The row still demands a load
  // without a message, the path in the box and a tick that works afterwards.
  rows.push_back({"garbage", a, Garbage(200, 3), Expect::AnimationLoaded, -1, -1});
  rows.push_back({"a directory", a, {}, Expect::AnimationError, 0, 0, Row::Kind::Directory});
  rows.push_back({"unreadable (mode 000)", a, Ani(1, 5, 1), Expect::AnimationError, 0, 0, Row::Kind::Unreadable});
  return rows;
}

class DamagedFilesTest : public HandlerTest {
 protected:
  // The texture is a global and outlives the window. It is released before the base class tears
  // down, and the pointer is cleared so that no later code uses or releases it again.
  void TearDown() override {
    if (g_panoramaTexture) {
      g_panoramaTexture->Release();
      g_panoramaTexture = nullptr;
    }
    HandlerTest::TearDown();
  }
  // The path is queued before the click because the command opens its file dialog during the click
  // and takes the queued answer there.
  void Choose(Command c, const std::string& path) {
    Backend().QueueFileDialog(path);
    switch (c) {
      case Command::Cubemap: Click(IDC_LOAD_CUBEMAP); break;
      case Command::Diffusemap: Click(IDC_LOAD_DIFFUSEMAP); break;
      case Command::Panorama: Click(IDC_LOAD_PANORAMA); break;
      case Command::Animation: Click(IDC_LOAD_ANIMATION); break;
    }
  }
};

// For each row the test builds a new window, fills it with good data, notes what must survive,
// loads the damaged file and compares. A failed EXPECT lets the remaining rows run; a failed
// ASSERT in the test body ends the test before the table is printed.
TEST_F(DamagedFilesTest, EveryDamagedFileGivesItsDocumentedOutcome) {
  // Root passes the permission check, so a mode 000 file would load normally and its row would
  // fail for no fault of the program.
  const bool root = ::geteuid() == 0;
  const std::string goodHdr = PathIn("good.hdr"), goodBmp = PathIn("good.bmp"), goodAni = PathIn("good.ani");
  ASSERT_TRUE(WriteWholeFile(goodHdr, kGoodHdr));
  ASSERT_TRUE(WriteWholeFile(goodBmp, kGoodBmp));
  ASSERT_TRUE(WriteWholeFile(goodAni, Ani(2, 9, 2)));
  std::string table = "row | command | file | outcome\n";
  const std::vector<Row> rows = Corpus();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    std::string name = row.name;
    if (std::strncmp(row.name, "truncated", 9) == 0) name += " at " + std::to_string(row.frames);
    SCOPED_TRACE(testing::Message() << "row " << i << ": " << CommandName(row.command) << ", " << name);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%3zu | %-16s | ", i, CommandName(row.command));
    if (row.kind == Row::Kind::Unreadable && root) {
      table += prefix + name + " | skipped: root reads any file\n";
      continue;
    }

    // A fresh window holding good data of every kind.
    if (m_dlg->GetSafeHwnd()) m_dlg->DestroyWindow();
    // The order matters: the old window goes first, then the globals and the backend are cleared,
    // then the new window is created. Otherwise a row could start with the layers or messages of
    // the row before it.
    ResetGlobals();
    Backend().Reset();
    m_dlg = std::make_unique<CSkyvueDlg>();
    ASSERT_TRUE(m_dlg->Create(IDD_SKYVUE_DIALOG));
    Choose(Command::Cubemap, goodHdr);
    Choose(Command::Diffusemap, goodHdr);
    Choose(Command::Panorama, goodBmp);
    Choose(Command::Animation, goodAni);
    // The good files must load without a message and leave data behind, or the later "kept" checks
    // would have nothing to compare with.
    ASSERT_TRUE(Messages().empty());
    ASSERT_NE(g_specularLayers[0], nullptr);
    ASSERT_EQ(Dlg().m_keyframes.GetSize(), 2);
    // 77 differs from the 9 in the good animation and from the 5 in the corpus, so it shows
    // whether the damaged load wrote the frame count.
    Dlg().m_animFrames = 77;
    // Addresses are compared afterwards, so a layer that was released and created again is meant
    // to show up even if its picture looks the same.
    IDirectDrawSurface7* specular[3] = {g_specularLayers[0], g_specularLayers[1], g_specularLayers[2]};
    IDirectDrawSurface7* diffuse[3] = {g_diffuseLayers[0], g_diffuseLayers[1], g_diffuseLayers[2]};
    const float envScale = Dlg().m_envScale;
    const float envPixel = g_environmentImage.Pixel(5, 5)[1];
    // Clears what the good loads left in the backend, so that what is read below comes from the
    // damaged load.
    Backend().Reset();

    // One extension per Command value, in the order of the enum.
    static const char* const kExtensions[] = {".hdr", ".hdr", ".bmp", ".ani"};
    // The row number keeps the paths apart, so a folder or a locked file from one row cannot get
    // in the way of another.
    const std::string path = PathIn("damaged" + std::to_string(i) + kExtensions[static_cast<int>(row.command)]);
    if (row.kind == Row::Kind::Directory) {
      std::filesystem::create_directory(path);
    } else {
      ASSERT_TRUE(WriteWholeFile(path, row.bytes));
      // The permissions are removed after writing, since a file of mode 0 could not be opened to
      // be filled.
      if (row.kind == Row::Kind::Unreadable) ::chmod(path.c_str(), 0);
    }
    Choose(row.command, path);
    ASSERT_TRUE(Backend().ScriptErrors().empty());
    const std::vector<std::string> messages = Messages();
    std::string outcome = messages.empty() ? "no message" : "\"" + messages[0] + "\"";

    auto layersKept = [&] {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_specularLayers[k], specular[k]) << k;
        EXPECT_EQ(g_diffuseLayers[k], diffuse[k]) << k;
      }
    };
    auto environmentUntouched = [&] {
      // ASSERT leaves this lambda alone, not the test: the pixel is not read when there are no
      // rows, and the rest of the case still runs.
      ASSERT_NE(g_environmentImage.m_rows, nullptr);
      EXPECT_EQ(g_environmentImage.m_width, 12);
      EXPECT_EQ(g_environmentImage.Pixel(5, 5)[1], envPixel);
      EXPECT_EQ(Dlg().m_envScale, envScale);
    };
    switch (row.expect) {
      case Expect::CannotLoadUntouched:
      case Expect::UnknownLayout: {
        // The message's first line, then the file's name and the reason.
        const std::string first = row.expect == Expect::UnknownLayout ? kUnknownLayoutMessage : "Cannot Load File";
        const std::string second = std::filesystem::path(path).filename().string() + ": ";
        // Must come before messages[0] is used, since an empty list has no first element.
        ASSERT_EQ(messages.size(), 1u);
        // Compares the fixed start and leaves the reason's wording open. For damaged0.hdr that is
        // 16 + 1 + 14 = 31 characters; the next check demands at least one more.
        EXPECT_EQ(messages[0].substr(0, first.size() + 1 + second.size()), first + "\n" + second) << messages[0];
        EXPECT_GT(messages[0].size(), first.size() + 1 + second.size()) << "no reason: " << messages[0];
        layersKept();
        environmentUntouched();
        outcome += ", layers kept, environment image untouched";
        break;
      }
      case Expect::PanoramaError:
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Text(IDC_PANORAMA_FILE), "ERROR LOADING FILE");
        EXPECT_EQ(Dlg().m_panoramaImage.m_rows, nullptr);
        outcome += ", box \"ERROR LOADING FILE\", no picture";
        break;
      case Expect::PanoramaKept:
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Text(IDC_PANORAMA_FILE), path);
        ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
        // 8 is the width of kGoodBmp, the picture loaded before the damaged file.
        EXPECT_EQ(Dlg().m_panoramaImage.m_width, 8);
        outcome += ", box shows the path, earlier picture kept";
        break;
      case Expect::AnimationError:
        EXPECT_EQ(messages, (std::vector<std::string>{"Error Loading Animation"}));
        EXPECT_EQ(Text(IDC_ANIMATION_FILE), "");
        EXPECT_EQ(Dlg().m_keyframes.GetSize(), 2);
        EXPECT_EQ(Dlg().m_animFrames, 77);
        outcome += ", box emptied, keyframes kept";
        break;
      case Expect::AnimationLoaded:
        if (row.message) {
          EXPECT_EQ(messages, (std::vector<std::string>{row.message}));
        } else {
          EXPECT_TRUE(messages.empty());
        }
        if (row.keyframes >= 0) {
          EXPECT_EQ(Dlg().m_keyframes.GetSize(), row.keyframes);
        }
        if (row.frames >= 0) {
          EXPECT_EQ(Dlg().m_animFrames, row.frames);
        }
        EXPECT_EQ(Text(IDC_ANIMATION_FILE), path);
        // The keyframe box goes back to "1" after each of these loads, even when no keyframes
        // result.
        EXPECT_EQ(Text(IDC_KEYFRAME), "1");
        outcome += ", " + std::to_string(Dlg().m_keyframes.GetSize()) + " keyframes, " +
                   std::to_string(Dlg().m_animFrames) + " frames";
        break;
    }
    // The window still works after it: one more tick draws a frame.
    Tick();
    // Gives the owner access again, so that a completed row leaves no locked file in the folder.
    if (row.kind == Row::Kind::Unreadable) ::chmod(path.c_str(), 0600);
    table += prefix + name + " | " + outcome + "\n";
  }
  std::printf("%s", table.c_str());
}

}  // namespace
