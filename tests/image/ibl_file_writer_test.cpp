/*
 * Checks on the real file system that a target keeps its old content until Commit, and that
 * abandoned or failed writes leave nothing beside it. Both tests get the same folder from TempDir
 * when they run in one process, so each removes it at the end; the counts from EntriesIn need a
 * folder that starts empty.
 */
#include "image/ibl_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() / ("skyvue-iblfile-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// Only the target, never a temporary, is left in the folder.
std::size_t EntriesIn(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().filename() != "keep";
  return n;
}

TEST(IblFileWriter, ReplacesTheTargetOnlyWhenCommitted) {
  const fs::path dir = TempDir();
  const fs::path target = dir / "out.bin";
  {
    std::ofstream old(target);
    old << "old";
  }
  {
    IblFileWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    w.Write("new bytes", 9);
    EXPECT_EQ(ReadWholeFile(target.string()), "old");  // not yet
    // Destroyed without Commit: the temporary goes, the old file stays.
  }
  EXPECT_EQ(ReadWholeFile(target.string()), "old");
  EXPECT_EQ(EntriesIn(dir), 1u);
  IblFileWriter w;
  ASSERT_TRUE(w.Open(target.string()));
  w.Write("new", 3);
  w.Zeros(2);
  // The count covers both calls: 3 bytes from Write and 2 from Zeros.
  EXPECT_EQ(w.Written(), 5u);
  ASSERT_TRUE(w.Commit()) << w.Error();
  // The explicit length 5 keeps the two zero bytes in the expected string; without it the literal
  // would end at the first one.
  EXPECT_EQ(ReadWholeFile(target.string()), std::string("new\0\0", 5));
  EXPECT_EQ(EntriesIn(dir), 1u);
  fs::remove_all(dir);
}

TEST(IblFileWriter, FailuresGiveTheReasonAndLeaveNoTemporary) {
  const fs::path dir = TempDir();
  IblFileWriter missing;
  EXPECT_FALSE(missing.Open((dir / "no-such-folder" / "x").string()));
  EXPECT_NE(missing.Error().find("No such file or directory"), std::string::npos) << missing.Error();
  // A folder where the file should go: the rename fails, the folder stays.
  fs::create_directories(dir / "blocked" / "keep");
  IblFileWriter blocked;
  ASSERT_TRUE(blocked.Open((dir / "blocked").string()));
  blocked.Write("x", 1);
  EXPECT_FALSE(blocked.Commit());
  EXPECT_NE(blocked.Error().find("cannot replace the file"), std::string::npos) << blocked.Error();
  EXPECT_TRUE(fs::is_directory(dir / "blocked" / "keep"));
  // The one entry is the folder blocked itself, so a temporary left beside it would make the count
  // two.
  EXPECT_EQ(EntriesIn(dir), 1u);
  fs::remove_all(dir);
}

}  // namespace
