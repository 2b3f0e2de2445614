// AtomicFileWriter: a file is replaced whole or not at all, no temporary is
// left behind, and every failure names the file and the reason.
#include "image/atomic_file_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/image/scratch_directory.h"
#include "tests/support/whole_file.h"

namespace {

using AtomicWriter = ScratchDirectoryTest;

// The mask drops the file type bits that st_mode also carries and keeps the permission, set-id and
// sticky bits. stat follows symbolic links, so a link gives its target's mode.
mode_t ModeOf(const std::string& path) {
  struct stat s{};
  ::stat(path.c_str(), &s);
  return s.st_mode & 07777;
}

TEST_F(AtomicWriter, NewFileHoldsEveryByteAndNoTemporaryRemains) {
  const std::string path = PathOf("out.bin");
  AtomicFileWriter writer(path);
  ASSERT_TRUE(writer.Open());
  // Before the commit the target does not exist yet: readers never see a part.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  std::string expected;
  // Small pieces, one larger than the buffer and a few odd sizes.
  for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{300000}, std::size_t{65536}, std::size_t{3}}) {
    // The fill letter comes from the size: 1 gives 'b', 7 'h', 300000 'm', 65536 'q' and 3 'd'. As
    // all five differ, a lost or swapped piece shows in the comparison.
    const std::string piece(size, static_cast<char>('a' + size % 26));
    ASSERT_TRUE(writer.Write(piece));
    expected += piece;
  }
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadWholeFile(path), expected);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
  // The umask can only be read by setting it, so it is changed and put straight back. With a mask
  // of 022 the new file must have mode 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);
}

TEST_F(AtomicWriter, ReplacedFileKeepsItsPermissionsAndLinksKeepPointingAtIt) {
  const std::string path = PathOf("kept.txt");
  // The old text is longer than the new, so writing over it without truncating would leave a tail
  // behind.
  ASSERT_TRUE(WriteWholeFile(path, "old contents, longer than the new"));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string link = PathOf("link.txt");
  // The link's target is relative and resolves against the link's own directory, not the working
  // directory.
  ASSERT_EQ(::symlink("kept.txt", link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(link, "new", 3, &error)) << error;
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u);
  struct stat s{};
  // lstat looks at the link itself; stat would follow it and could not tell whether a regular file
  // had taken its place.
  ASSERT_EQ(::lstat(link.c_str(), &s), 0);
  EXPECT_TRUE(S_ISLNK(s.st_mode));
  EXPECT_EQ((std::vector<std::string>{"kept.txt", "link.txt"}), Entries());
}

TEST_F(AtomicWriter, WriterDroppedWithoutCommitKeepsThePreviousFile) {
  const std::string path = PathOf("previous.txt");
  ASSERT_TRUE(WriteWholeFile(path, "previous"));
  {
    // The inner block ends the writer's life with neither Commit nor Discard, so its destructor
    // has to remove the temporary.
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("half of a new file"));
    EXPECT_EQ(Entries().size(), 2u);  // the target and the temporary
  }
  EXPECT_EQ(ReadWholeFile(path), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"previous.txt"});

  AtomicFileWriter discarded(path);
  ASSERT_TRUE(discarded.Open());
  ASSERT_TRUE(discarded.Write("other"));
  discarded.Discard();
  // A discarded writer still exists but refuses further work; a Commit that succeeded here could
  // replace the previous file.
  EXPECT_FALSE(discarded.Write("more"));
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(ReadWholeFile(path), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"previous.txt"});
}

// Writers that fill in a table at the end (OpenEXR's chunk offsets) or pad to
// an offset (KTX2 levels) seek back and write zeros; the file is still
// replaced whole.
TEST_F(AtomicWriter, SeekingBackAndPaddingGiveTheFileAsPlaced) {
  const std::string path = PathOf("table.bin");
  ASSERT_TRUE(WriteWholeFile(path, "previous"));
  AtomicFileWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.Write("head"));
  ASSERT_TRUE(writer.WriteZeros(8));  // the table, filled in later
  EXPECT_EQ(writer.Position(), 12u);
  // More than the buffer holds, so that the seek crosses written bytes.
  const std::string body(300000, 'b');
  ASSERT_TRUE(writer.Write(body));
  const std::uint64_t end = writer.Position();
  EXPECT_EQ(end, 12u + body.size());
  ASSERT_TRUE(writer.Seek(4));
  ASSERT_TRUE(writer.Write("TABLE-OK"));
  EXPECT_EQ(writer.Position(), 12u);
  EXPECT_EQ(ReadWholeFile(path), "previous");  // nothing shows before the commit
  ASSERT_TRUE(writer.Seek(end));
  ASSERT_TRUE(writer.Write("tail"));
  // Past the end would leave a hole the writer never wrote.
  AtomicFileWriter other(PathOf("other.bin"));
  ASSERT_TRUE(other.Open());
  EXPECT_FALSE(other.Seek(1));
  EXPECT_EQ(other.ErrorNumber(), EINVAL);
  other.Discard();
  ASSERT_TRUE(writer.Commit()) << writer.Error();
  EXPECT_EQ(ReadWholeFile(path), "headTABLE-OK" + body + "tail");
  EXPECT_EQ(Entries(), std::vector<std::string>{"table.bin"});
}

// A set of files is completed first (Finish) and then put in place: until its
// Commit a finished file has not replaced anything, and one dropped after
// its Finish leaves the previous file and no temporary.
TEST_F(AtomicWriter, FinishedFilesReplaceNothingUntilCommitted) {
  ASSERT_TRUE(WriteWholeFile(PathOf("a.txt"), "previous a"));
  ASSERT_TRUE(WriteWholeFile(PathOf("b.txt"), "previous b"));
  {
    AtomicFileWriter a(PathOf("a.txt")), b(PathOf("b.txt"));
    ASSERT_TRUE(a.Open() && a.Write("new a") && a.Finish());
    ASSERT_TRUE(b.Open() && b.Write("new b") && b.Finish());
    EXPECT_FALSE(a.Write("more"));  // closed by Finish
    EXPECT_EQ(ReadWholeFile(PathOf("a.txt")), "previous a");
    EXPECT_EQ(Entries().size(), 4u);  // two targets, two finished temporaries
    ASSERT_TRUE(b.Commit());
    // `a` goes without its Commit: its previous file stays.
  }
  EXPECT_EQ(ReadWholeFile(PathOf("a.txt")), "previous a");
  EXPECT_EQ(ReadWholeFile(PathOf("b.txt")), "new b");
  EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), Entries());
}

TEST_F(AtomicWriter, DevicesWrittenInPlaceCannotSeek) {
  if (::access("/dev/null", W_OK) != 0) GTEST_SKIP() << "no /dev/null";
  AtomicFileWriter writer("/dev/null");
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.WritesInPlace());
  ASSERT_TRUE(writer.Write("abc"));
  EXPECT_TRUE(writer.Seek(3));  // where it is already: nothing to do
  EXPECT_FALSE(writer.Seek(0));
  EXPECT_EQ(writer.ErrorNumber(), ESPIPE);
  EXPECT_FALSE(writer.Commit());
}

TEST_F(AtomicWriter, TargetsThatCannotBeWrittenFailWithTheirReason) {
  ASSERT_EQ(::mkdir(PathOf("a-directory").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(PathOf("read-only.txt"), "protected"));
  ASSERT_EQ(::chmod(PathOf("read-only.txt").c_str(), 0444), 0);
  ASSERT_TRUE(WriteWholeFile(PathOf("plain-file"), "x"));
  // Each row pairs a target with the errno that Open must report: a missing parent, a directory as
  // target, a plain file used as a directory, a file without write permission, and an empty path.
  struct Case {
    std::string path;
    int error;
    bool bindsRoot;  // permission checks do not bind root
  } const cases[] = {
      {PathOf("missing/out.bmp"), ENOENT, true},
      {PathOf("a-directory"), EISDIR, true},
      {PathOf("plain-file/out.bmp"), ENOTDIR, true},
      {PathOf("read-only.txt"), EACCES, false},
      {"", ENOENT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.bindsRoot && ::geteuid() == 0) continue;
    AtomicFileWriter writer(c.path);
    EXPECT_FALSE(writer.Open());
    EXPECT_FALSE(writer.Write("x"));
    EXPECT_FALSE(writer.Commit());
    // Checked after the refused Write and Commit, so those calls must not overwrite the reason
    // Open recorded.
    EXPECT_EQ(writer.ErrorNumber(), c.error);
    EXPECT_EQ(writer.Error(), c.path + ": " + std::strerror(c.error));
  }
  // A rename needs write permission on the directory only, so the file's own read-only mode has to
  // be honoured separately.
  EXPECT_EQ(ReadWholeFile(PathOf("read-only.txt")), "protected");
  EXPECT_EQ((std::vector<std::string>{"a-directory", "plain-file", "read-only.txt"}), Entries());
}

TEST_F(AtomicWriter, ReadOnlyDirectoryKeepsItsFile) {
  const std::string path = PathOf("frame.bmp");
  ASSERT_TRUE(WriteWholeFile(path, "previous frame"));
  ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
  // As root, a child that gives root up tries the write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because a process that has given up root may no longer change it. The
    // child leaves through _exit so that it runs none of the parent's test cleanup; 100 means root
    // could not be given up, 101 that Open succeeded, 102 a different error.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    AtomicFileWriter writer(path);
    const bool opened = writer.Open();
    ::_exit(opened ? 101 : writer.ErrorNumber() == EACCES ? 0 : 102);
  }
  int status = 0;
  // The directory may become writable again only after the child has finished its attempt.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(m_dir.c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(path), "previous frame");
  EXPECT_EQ(Entries(), std::vector<std::string>{"frame.bmp"});
}

TEST_F(AtomicWriter, WriteErrorsAreKeptAndNothingIsCommitted) {
  // /dev/full takes the bytes like a device and fails every write.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  AtomicFileWriter full("/dev/full");
  ASSERT_TRUE(full.Open());
  // The result is ignored because a writer may buffer bytes and meet the error later; Commit is
  // where it must show at the latest.
  full.Write(std::string(1 << 20, 'x'));
  EXPECT_FALSE(full.Commit());
  EXPECT_EQ(full.ErrorNumber(), ENOSPC);
  EXPECT_EQ(full.Error(), std::string("/dev/full: ") + std::strerror(ENOSPC));

  // /dev/null is written in place and never replaced.
  std::string error;
  EXPECT_TRUE(WriteFileAtomically("/dev/null", "abc", 3, &error)) << error;
  struct stat s{};
  ASSERT_EQ(::stat("/dev/null", &s), 0);
  EXPECT_TRUE(S_ISCHR(s.st_mode));
}

TEST_F(AtomicWriter, FileSizeLimitFailsWithEfbigInsteadOfKillingTheProcess) {
  const std::string path = PathOf("big.bin");
  ASSERT_TRUE(WriteWholeFile(path, "small previous file"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is set in a child because lowering the hard limit cannot be undone without
    // privilege. Passing it raises SIGXFSZ, which by default kills the process.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    AtomicFileWriter writer(path);
    if (!writer.Open()) ::_exit(101);
    writer.Write(std::string(1 << 20, 'x'));
    const bool committed = writer.Commit();
    ::_exit(committed ? 102 : writer.ErrorNumber() == EFBIG ? 0 : 103);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadWholeFile(path), "small previous file");
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.bin"});
}

TEST_F(AtomicWriter, ParallelWritersIntoOneNameLeaveOneWholeFile) {
  const std::string path = PathOf("shared.pfm");
  constexpr int kWriters = 8;
  // Each writer's file has its own length and a header that states it.
  std::vector<std::string> contents;
  for (int i = 0; i < kWriters; ++i) {
    const std::size_t size = 100000 + 37777 * static_cast<std::size_t>(i);
    contents.push_back(std::to_string(size) + "\n" + std::string(size, static_cast<char>('A' + i)));
  }
  for (int round = 0; round < 5; ++round) {
    std::vector<std::thread> threads;
    // Each thread writes its own int. A vector<bool> packs its elements into shared words, so the
    // same writes would be a data race.
    std::vector<int> ok(kWriters, 0);
    for (int i = 0; i < kWriters; ++i) {
      threads.emplace_back([&, i] {
        AtomicFileWriter writer(path);
        if (!writer.Open()) return;
        // Many small writes so that the writers interleave.
        const std::string& c = contents[i];
        // For the first writer, 7 header bytes and 100000 letters make 24 pieces of 4093 bytes and
        // a last one of 1775.
        for (std::size_t at = 0; at < c.size(); at += 4093) {
          if (!writer.Write(c.data() + at, std::min<std::size_t>(4093, c.size() - at))) return;
        }
        ok[i] = writer.Commit() ? 1 : 0;
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(ok[i], 1) << "writer " << i;
    const std::string result = ReadWholeFile(path);
    // Which writer commits last is open, so the result may equal any one of the contents, but
    // never a mixture.
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end());
    EXPECT_EQ(Entries(), std::vector<std::string>{"shared.pfm"});
  }
}

}  // namespace
