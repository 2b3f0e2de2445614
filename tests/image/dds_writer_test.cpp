// DDS cube-map export over fake cube surfaces: header bytes, texel order, the
// round trip of the layer encoding, and saving that never loses a file.
#include "image/dds_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/cube_layers.h"
#include "image/float_image.h"
#include "tests/image/fake_surface.h"
#include "tests/image/scratch_directory.h"

namespace {

// Chain 1, the attached +X chain, is left out, so the file holds +X once and has six faces.
constexpr int kFaceChains[6] = {0, 2, 3, 4, 5, 6};  // +X is the root's own chain

using DdsWriter = ScratchDirectoryTest;

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size or content before they index into it.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is in the file before the next step of the test.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads a little-endian value, and offset + 3 must lie inside the vector. The top byte is widened
// to unsigned first, since shifting a byte of 128 or more by 24 would not fit an int.
uint32_t Dword(const std::vector<unsigned char>& b, size_t offset) {
  return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) | (static_cast<uint32_t>(b[offset + 3]) << 24);
}

// Gives every texel of every surface its own bytes (the fourth one marked).
void FillDistinct(FakeCube& cube) {
  for (int c = 0; c < FakeCube::kChains; ++c) {
    for (int l = 0; l < cube.Levels(); ++l) {
      FakeSurface* s = cube.Surface(c, l);
      for (int y = 0; y < s->Height(); ++y) {
        for (int x = 0; x < s->Width(); ++x) {
          BYTE* t = s->Texel(y, x);
          // Blue follows the column, green the row and level, and red both directions, so swapped
          // axes, levels or channels show up. The casts wrap modulo 256, so bytes repeat on large
          // faces, but neighbours still differ.
          t[0] = static_cast<BYTE>(x + 3 * c);
          t[1] = static_cast<BYTE>(y + 5 * l);
          t[2] = static_cast<BYTE>(x * 7 + y * 11 + c);
          // The file has three bytes per texel, so this mark must not reach it. One copied fourth
          // byte would shift everything behind it.
          t[3] = 0xEE;
        }
      }
    }
  }
}

// The texel data a reader expects: faces +X..-Z, levels top down, rows top
// to bottom, blue, green, red.
std::vector<unsigned char> ExpectedTexels(FakeCube& cube) {
  std::vector<unsigned char> out;
  for (int chain : kFaceChains) {
    for (int l = 0; l < cube.Levels(); ++l) {
      FakeSurface* s = cube.Surface(chain, l);
      for (int y = 0; y < s->Height(); ++y) {
        // Stops after three bytes and goes through Texel for each position, so neither the fourth
        // byte nor the row padding enters the expected data.
        for (int x = 0; x < s->Width(); ++x) out.insert(out.end(), s->Texel(y, x), s->Texel(y, x) + 3);
      }
    }
  }
  return out;
}

TEST_F(DdsWriter, FileOf256FacesWithNineLevels) {
  FakeCube cube(256, 256, 9, 16);  // pitch 1040: rows in memory are padded
  FillDistinct(cube);
  const std::string path = PathOf("cubemap1.dds");
  ASSERT_EQ(WriteDdsCubemap(path.c_str(), cube.Root()), DdsExportResult::Ok);
  const std::vector<unsigned char> file = ReadFile(path);
  ASSERT_EQ(file.size(), 1572986u);  // 128 + 6 faces x 3 bytes x 87381 texels

  const unsigned char magic[4] = {'D', 'D', 'S', ' '};
  EXPECT_TRUE(std::equal(magic, magic + 4, file.begin()));
  struct Field {
    size_t offset;
    uint32_t value;
    const char* name;
  } const fields[] = {
      {4, 124, "dwSize"},
      {8, 0x0002100F, "dwFlags: caps, height, width, pitch, pixel format, mip-map count"},
      {12, 256, "dwHeight"},
      {16, 256, "dwWidth"},
      {20, 768, "lPitch: the 3 x 256 bytes of a row in the file"},
      {24, 0, "dwDepth"},
      {28, 9, "dwMipMapCount"},
      {32, 0, "dwAlphaBitDepth"},
      {36, 0, "dwReserved"},
      {40, 0, "lpSurface"},
      {76, 32, "ddpfPixelFormat.dwSize"},
      {80, 0x40, "ddpfPixelFormat.dwFlags: DDPF_RGB"},
      {84, 0, "ddpfPixelFormat.dwFourCC"},
      {88, 24, "ddpfPixelFormat.dwRGBBitCount"},
      {92, 0x00FF0000, "ddpfPixelFormat.dwRBitMask"},
      {96, 0x0000FF00, "ddpfPixelFormat.dwGBitMask"},
      {100, 0x000000FF, "ddpfPixelFormat.dwBBitMask"},
      {104, 0, "ddpfPixelFormat.dwRGBAlphaBitMask"},
      {108, 0x1008, "ddsCaps.dwCaps: texture, complex"},
      {112, 0xFE00, "ddsCaps.dwCaps2: cube map, all faces"},
      {116, 0, "ddsCaps.dwCaps3"},
      {120, 0, "ddsCaps.dwCaps4"},
      {124, 0, "dwTextureStage"},
  };
  for (const Field& f : fields) EXPECT_EQ(Dword(file, f.offset), f.value) << f.name;
  for (size_t offset = 44; offset < 76; offset += 4) EXPECT_EQ(Dword(file, offset), 0u) << "colour key " << offset;

  // The first 196608 bytes of texels are the +X top level.
  FakeSurface* top = cube.Surface(0, 0);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // File rows are packed: row 1 starts at 128 + 768 = 896, although in memory it starts 1040
      // bytes after row 0.
      const size_t at = 128 + 3 * (256 * static_cast<size_t>(y) + x);
      ASSERT_EQ(file[at], top->Texel(y, x)[0]) << y << "," << x;
      ASSERT_EQ(file[at + 1], top->Texel(y, x)[1]);
      ASSERT_EQ(file[at + 2], top->Texel(y, x)[2]);
    }
  }
  const std::vector<unsigned char> texels(file.begin() + 128, file.end());
  EXPECT_EQ(texels, ExpectedTexels(cube));
  // Looks at one surface in the middle of the walk. The export only reads, so it asks for a
  // read-only lock and waits if the surface is busy.
  EXPECT_EQ(cube.Surface(3, 4)->LastLockFlags(), DDLOCK_WAIT | DDLOCK_READONLY);
  EXPECT_EQ(cube.ExtraReferences(), 0);
  EXPECT_EQ(cube.OverReleases(), 0);
  EXPECT_EQ(cube.OpenLocks(), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"cubemap1.dds"});  // no temporary left
}

TEST_F(DdsWriter, FewerLevelsStillAnnounceNine) {
  FakeCube cube(16, 16, 3);
  FillDistinct(cube);
  const std::string path = PathOf("small.dds");
  ASSERT_EQ(WriteDdsCubemap(path.c_str(), cube.Root()), DdsExportResult::Ok);
  const std::vector<unsigned char> file = ReadFile(path);
  // Three levels of 16, 8 and 4 give 336 texels a face, so the file has 128 + 6 * 3 * 336 = 6176
  // bytes.
  ASSERT_EQ(file.size(), 128u + 6 * 3 * (256 + 64 + 16));
  // The count in the header is a constant and does not follow the texture, while the data holds
  // just the levels that exist. A reader of such a file cannot rely on this field for its size.
  EXPECT_EQ(Dword(file, 28), 9u);
  EXPECT_EQ(Dword(file, 20), 48u);
  EXPECT_EQ(std::vector<unsigned char>(file.begin() + 128, file.end()), ExpectedTexels(cube));
}

// The reference encoding of one face level, oriented as on the surface
// (row 0 the top): face image row H - 1 - s at surface row s.
TEST_F(DdsWriter, LayersDecodeBackToTheSixteenBitValueOfEveryTexel) {
  const int S = 16, levels = 5;
  FloatImage cross;
  cross.Allocate(3 * S, 4 * S);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  for (int y = 0; y < 4 * S; ++y)
    for (int x = 0; x < 3 * S; ++x)
      for (int ch = 0; ch < 3; ++ch) cross.Pixel(y, x)[ch] = uniform(random) * uniform(random) * 3.0f;
  // The random values reach up to 3, so they must be scaled below 1 first; the encoding has room
  // only for values in that range.
  NormaliseEnvironment(cross);
  std::unique_ptr<FakeCube> cubes[3];
  IDirectDrawSurface7* roots[3];
  for (int i = 0; i < 3; ++i) {
    cubes[i] = std::make_unique<FakeCube>(S, S, levels);
    roots[i] = cubes[i]->Root();
  }
  ASSERT_EQ(EncodeCubeLayers(cross, S, S, roots), CubeLayersResult::Ok);
  std::vector<unsigned char> files[3];
  for (int i = 0; i < 3; ++i) {
    const std::string path = PathOf(("cubemap" + std::to_string(i + 1) + ".dds").c_str());
    ASSERT_EQ(WriteDdsCubemap(path.c_str(), roots[i]), DdsExportResult::Ok);
    files[i] = ReadFile(path);
    ASSERT_EQ(files[i].size(), 128u + 6 * 3 * (256 + 64 + 16 + 4 + 1));
  }
  // Step 1 repeats the +X cell for the attached chain and has no place in the file, so the file's
  // second face is step 2.
  const int stepOfFace[6] = {0, 2, 3, 4, 5, 6};
  size_t at = 128;
  for (int f = 0; f < 6; ++f) {
    const CubeFaceStep& step = kCubeFaceSteps[stepOfFace[f]];
    FloatImage face;
    face.CopyRegion(cross, step.column * S, step.row * S, S, S);
    // Rotation comes before the flips. Turning and mirroring do not commute, so another order
    // would give a different orientation.
    if (step.rotate90) face.Rotate90();
    if (step.flipVertical) face.FlipVertical();
    if (step.flipHorizontal) face.FlipHorizontal();
    face.Power(kGammaEncode);
    for (int l = 0; l < levels; ++l) {
      if (l > 0) {
        // Each level is made from the encoded level above it, not from the original linear values.
        // The same sequence of float operations is needed for the results to match to the last of
        // 16 bits.
        face.Power(kGammaDecode);
        face.DownsampleSum2x();
        face.Scale(0.25f);
        face.Power(kGammaEncode);
      }
      for (int s = 0; s < face.m_height; ++s) {
        // One offset serves all three files, since they have the same sizes and layout. It runs on
        // across rows, levels and faces without being reset.
        for (int t = 0; t < face.m_width; ++t, at += 3) {
          const float* p = face.Pixel(face.m_height - 1 - s, t);
          for (int ch = 0; ch < 3; ++ch) {
            const int byte = 2 - ch;  // blue, green, red in the file
            const int fine = files[0][at + byte], middle = files[1][at + byte], coarse = files[2][at + byte];
            // Coarse and fine are the two bytes of one 16-bit number: 7 and 174 give 7 * 256 + 174
            // = 1966, which is 65536 * 0.03 truncated.
            ASSERT_EQ(coarse * 256 + fine, static_cast<int>(65536.0f * p[ch]))
                << "face " << f << " level " << l << " texel " << s << "," << t << " channel " << ch;
            // The middle layer adds no information of its own: coarse 7 gives 112, and from coarse
            // 16 upward it stays at 255.
            ASSERT_EQ(middle, std::min(255, 16 * coarse));
          }
        }
      }
    }
  }
  // All bytes have been consumed, so the file has no trailing data.
  EXPECT_EQ(at, files[0].size());
}

TEST_F(DdsWriter, NullRootWritesNothing) {
  const std::string path = PathOf("none.dds");
  EXPECT_EQ(WriteDdsCubemap(path.c_str(), nullptr), DdsExportResult::NoTexture);
  EXPECT_STREQ(DdsExportMessage(DdsExportResult::NoTexture), "No environment cube map is loaded");
  // Asks for an empty directory, so a null root must be refused before even a temporary is made.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(DdsWriter, UnwritablePathFailsCleanlyAndKeepsTheFileThere) {
  FakeCube cube(4, 4, 3);
  std::string reason;
  const std::string missing = m_dir + "/missing/cubemap1.dds";
  EXPECT_EQ(WriteDdsCubemap(missing.c_str(), cube.Root(), &reason), DdsExportResult::CannotCreate);
  EXPECT_EQ(reason, missing + ": No such file or directory");
  EXPECT_STREQ(DdsExportMessage(DdsExportResult::CannotCreate), "Cannot create the DDS file");
  // The reason is optional and is left out here. Not even root can create files under /proc, so
  // this case needs no change of user.
  EXPECT_EQ(WriteDdsCubemap("/proc/cubemap1.dds", cube.Root()), DdsExportResult::CannotCreate);
  // A directory in the way: nothing is written, the directory stays.
  const std::string directory = PathOf("taken.dds");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  // With a file inside, the directory cannot be replaced by a rename, and its content shows
  // afterwards whether it was touched.
  WriteText(directory + "/inside", "kept");
  EXPECT_EQ(WriteDdsCubemap(directory.c_str(), cube.Root(), &reason), DdsExportResult::CannotCreate);
  EXPECT_EQ(reason, directory + ": Is a directory");
  EXPECT_STREQ(DdsExportMessage(DdsExportResult::WriteFailed), "Error writing the DDS file");
  // A write that fails (a full device) is a write error with its reason.
  if (::access("/dev/full", W_OK) == 0) {
    // The device opens normally and refuses the data, so this reaches the write error rather than
    // the create error.
    EXPECT_EQ(WriteDdsCubemap("/dev/full", cube.Root(), &reason), DdsExportResult::WriteFailed);
    EXPECT_EQ(reason, "/dev/full: No space left on device");
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.dds"});
  const std::vector<unsigned char> inside = ReadFile(directory + "/inside");
  EXPECT_EQ(std::string(inside.begin(), inside.end()), "kept");
  // The directory has to be emptied before it can be removed, and it must be gone because the last
  // listing expects a single file.
  std::remove((directory + "/inside").c_str());
  ::rmdir(directory.c_str());
  EXPECT_EQ(cube.ExtraReferences(), 0);
  EXPECT_EQ(cube.OverReleases(), 0);
  // A read-only directory holding the previous file. Directory permissions do
  // not bind root, so as root the export runs in a child that gives that up.
  const std::string path = PathOf("cubemap1.dds");
  WriteText(path, "previous export");
  // Without write permission on the directory no temporary can be created in it, even though the
  // old file itself could be written.
  ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(WriteDdsCubemap(path.c_str(), cube.Root()), DdsExportResult::CannotCreate);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, because after giving up the root user the process may no longer
      // change it. Exit code 100 marks a failed switch, so it is not mistaken for an export
      // result.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
      ::_exit(static_cast<int>(WriteDdsCubemap(path.c_str(), cube.Root())));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child passes the enum value through its exit status, the one thing it hands back to the
    // parent.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(DdsExportResult::CannotCreate));
  }
  ::chmod(m_dir.c_str(), 0755);
  EXPECT_EQ(Entries(), std::vector<std::string>{"cubemap1.dds"});
  const std::vector<unsigned char> kept = ReadFile(path);
  // Mode 0755 was restored just before, so the scratch directory can be cleaned up again.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous export");
}

TEST_F(DdsWriter, InterruptedExportKeepsThePreviousFile) {
  struct Case {
    const char* name;
    // A value of -1 means that this failure is not set up. The cases cover a stop before any texel
    // has been read, in the middle of the faces, and at the last face.
    int failFace, failLockChain, failLockLevel;
    DdsExportResult result;
    const char* message;
  } const cases[] = {
      {"level of +Y cannot be locked", -1, 3, 2, DdsExportResult::LockFailed, "Error locking cube map surface"},
      {"top of +X cannot be locked", -1, 0, 0, DdsExportResult::LockFailed, "Error locking cube map surface"},
      {"-Z cannot be obtained", 6, -1, -1, DdsExportResult::FaceMissing, "Error getting cube map sub-texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCube cube(8, 8, 4);
    FillDistinct(cube);
    if (c.failFace >= 0) cube.FailFace(FakeCube::ChainFaceFlag(c.failFace));
    if (c.failLockChain >= 0) cube.FailLock(c.failLockChain, c.failLockLevel);
    const std::string path = PathOf("cubemap2.dds");
    WriteText(path, "previous export");
    std::string reason;
    // The old file is already in place, so each round checks that the target is replaced only
    // after the data is complete.
    EXPECT_EQ(WriteDdsCubemap(path.c_str(), cube.Root(), &reason), c.result);
    EXPECT_STREQ(DdsExportMessage(c.result), c.message);
    EXPECT_EQ(reason, path + " was not written; a file already there is unchanged");
    // A cut export never replaces a whole one.
    const std::vector<unsigned char> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous export");
    EXPECT_EQ(Entries(), std::vector<std::string>{"cubemap2.dds"});  // the temporary is gone
    EXPECT_EQ(cube.ExtraReferences(), 0);
    EXPECT_EQ(cube.OverReleases(), 0);
    // No lock may stay open when a later surface fails, and the surfaces obtained up to then must
    // be released as well.
    EXPECT_EQ(cube.OpenLocks(), 0);
  }
}

TEST_F(DdsWriter, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask) {
  FakeCube cube(4, 4, 3);
  const std::string path = PathOf("cubemap3.dds");
  WriteText(path, "old");
  // 0640 differs from the usual mode of a new file, so the check below fails if the replacement
  // simply takes the default.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(WriteDdsCubemap(path.c_str(), cube.Root()), DdsExportResult::Ok);
  // Confirms that the content was really replaced; the mode alone would also be right if nothing
  // had been written.
  EXPECT_EQ(ReadFile(path).size(), 128u + 6 * 3 * (16 + 4 + 1));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A new file gets what the umask leaves, and the umask stays as it was.
  const mode_t previous = ::umask(027);
  const std::string fresh = PathOf("fresh.dds");
  ASSERT_EQ(WriteDdsCubemap(fresh.c_str(), cube.Root()), DdsExportResult::Ok);
  // Setting a mask returns the one in force, so this line restores the old mask and at the same
  // time proves that the export left 027 in place.
  EXPECT_EQ(::umask(previous), 027u);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // A new file starts from 0666, and the mask 027 takes away group write and all access for
  // others, which leaves 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DdsWriter, NameNearTheLengthLimitStillWorks) {
  // The temporary has a short name of its own, not the target's plus a suffix.
  FakeCube cube(4, 4, 1);
  const std::string name = std::string(251, 'c') + ".dds";  // 255 bytes, the longest a name may be
  ASSERT_EQ(WriteDdsCubemap(PathOf(name.c_str()).c_str(), cube.Root()), DdsExportResult::Ok);
  // The listing must show the full name, so a shortened target would fail, and so would a
  // temporary left behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{name});
  EXPECT_EQ(ReadFile(PathOf(name.c_str())).size(), 128u + 6 * 3 * 16);
}

TEST_F(DdsWriter, OpenImageIOReadsTheCubeMap) {
  // The tool is optional on the test machine, so its absence skips the test instead of failing it.
  if (std::system("oiiotool --help > /dev/null 2>&1") != 0) GTEST_SKIP() << "oiiotool is not installed";
  FakeCube cube(256, 256, 9);
  FillDistinct(cube);
  const std::string path = PathOf("cubemap1.dds");
  ASSERT_EQ(WriteDdsCubemap(path.c_str(), cube.Root()), DdsExportResult::Ok);
  const std::string info = PathOf("info.txt");
  // The path goes into the shell command without quotes, so the scratch directory's name must not
  // contain spaces.
  ASSERT_EQ(std::system(("oiiotool --info -v " + path + " > " + info + " 2>&1").c_str()), 0);
  const std::vector<unsigned char> bytes = ReadFile(info);
  const std::string text(bytes.begin(), bytes.end());
  // OpenImageIO shows a cube map as its six faces stacked, one face the
  // display size, with one MIP-map entry per level it found.
  EXPECT_NE(text.find("256 x 1536, 3 channel, uint8 dds"), std::string::npos) << text;
  EXPECT_NE(text.find("full/display size: 256 x 256"), std::string::npos) << text;
  EXPECT_NE(text.find("CubeFace Environment"), std::string::npos) << text;
  EXPECT_NE(text.find("+x -x +y -y +z -z"), std::string::npos) << text;
  const size_t levels = text.find("MIP-map levels:");
  ASSERT_NE(levels, std::string::npos) << text;
  const std::string line = text.substr(levels, text.find('\n', levels) - levels);
  // Each level is printed as width x height and the label itself has no x, so counting that letter
  // counts the levels.
  EXPECT_EQ(std::count(line.begin(), line.end(), 'x'), 9) << line;
  // Heights are six times the widths because the faces are stacked: 128 x 768 is six faces of 128.
  EXPECT_NE(line.find("128x768 64x384 32x192 16x96 8x48 4x24 2x12"), std::string::npos) << line;
  std::remove(info.c_str());
}

}  // namespace
