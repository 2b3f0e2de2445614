/*
 * Runs ByteStream through its reads, push-back, hand-over and second opening, checking exact
 * bytes, counts and end-of-stream results. The parameterized tests take their content through the
 * fixture's Open, which sets up one stream over memory or over a temporary file, so both backings
 * must give the same answers. Large contents follow an arithmetic pattern that exposes a skipped
 * or repeated block. The plain tests at the end cover what needs a real path or a pipe: a failed
 * open, a file whose name is reused, and input that can be read only once.
 */
#include "image/byte_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Runs the same checks on a memory and a file backing.
class ByteStreamTest : public testing::TestWithParam<bool> {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return. The content is
  // kept in the fixture, since OpenMemory gets a pointer into it that has to stay valid while the
  // stream reads.
  void Open(const std::string& content) {
    m_content = content;
    if (!GetParam()) {
      m_stream.OpenMemory(m_content.data(), m_content.size());
      return;
    }
    // The process id keeps test processes running side by side off each other's file. A second
    // Open in one test writes the same path again.
    m_path = (std::filesystem::temp_directory_path() / ("skyvue-stream-" + std::to_string(getpid()))).string();
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(m_content.data(), 1, m_content.size(), f);
    std::fclose(f);
    ASSERT_TRUE(m_stream.OpenFile(m_path.c_str()));
  }
  void TearDown() override {
    // Closed before the file is removed. The path stays empty for the memory backing, which has
    // nothing to delete.
    m_stream.Close();
    if (!m_path.empty()) std::remove(m_path.c_str());
  }

  std::string m_content;
  std::string m_path;
  ByteStream m_stream;
};

TEST_P(ByteStreamTest, GetcReadsEveryByteThenEof) {
  // The length is given because the literal holds a zero byte that would end it early. The last
  // byte must come back as 255, distinct from kEof.
  Open(std::string("a\0\xff", 3));
  EXPECT_EQ(m_stream.Remaining(), 3);
  EXPECT_EQ(m_stream.Getc(), 'a');
  EXPECT_EQ(m_stream.Getc(), 0);
  EXPECT_EQ(m_stream.Getc(), 0xFF);
  EXPECT_EQ(m_stream.Remaining(), 0);
  EXPECT_EQ(m_stream.Getc(), ByteStream::kEof);
  EXPECT_TRUE(m_stream.AtEof());
}

TEST_P(ByteStreamTest, UngetcGivesBackTheSameOrAnotherCharacter) {
  Open("xyz");
  EXPECT_EQ(m_stream.Getc(), 'x');
  EXPECT_EQ(m_stream.Ungetc('x'), 'x');
  EXPECT_EQ(m_stream.Getc(), 'x');
  EXPECT_EQ(m_stream.Ungetc('Q'), 'Q');  // not the byte read: served from the push-back slot
  // The pushed-back character counts: two unread bytes and the 'Q' make 3.
  EXPECT_EQ(m_stream.Remaining(), 3);
  EXPECT_EQ(m_stream.Getc(), 'Q');
  EXPECT_EQ(m_stream.Getc(), 'y');
  EXPECT_EQ(m_stream.Getc(), 'z');
  // Pushing back kEof stores nothing, so the next Getc still reports the end.
  EXPECT_EQ(m_stream.Ungetc(ByteStream::kEof), ByteStream::kEof);
  EXPECT_EQ(m_stream.Getc(), ByteStream::kEof);
  EXPECT_EQ(m_stream.Ungetc('z'), 'z');  // after the end, too
  EXPECT_EQ(m_stream.Getc(), 'z');
}

TEST_P(ByteStreamTest, GetLineStopsAfterTheLineFeedOrTheLimit) {
  // Three lines of 3, 7 and 3 bytes. With room for 5, the middle one comes in two parts, 4
  // characters and then the remaining 3.
  Open(std::string("ab\ncdefgh\n\0\0\n", 13));
  char line[5];
  EXPECT_EQ(m_stream.GetLine(line, 5), 3);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(m_stream.GetLine(line, 5), 4);  // size - 1 characters at most
  EXPECT_STREQ(line, "cdef");
  EXPECT_EQ(m_stream.GetLine(line, 5), 3);
  EXPECT_STREQ(line, "gh\n");
  EXPECT_EQ(m_stream.GetLine(line, 5), 3);  // zero bytes are counted, not taken as the end
  // Checked by index, as a string comparison would stop at the first zero byte.
  EXPECT_EQ(line[2], '\n');
  EXPECT_EQ(m_stream.GetLine(line, 5), 0);
}

TEST_P(ByteStreamTest, ReadIsShortAtTheEnd) {
  Open("0123456789");
  char out[16] = {};
  EXPECT_EQ(m_stream.Read(out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), "0123");
  EXPECT_EQ(m_stream.Read(out, 16), 6u);
  EXPECT_EQ(std::string(out, 6), "456789");
  EXPECT_EQ(m_stream.Read(out, 1), 0u);
}

TEST_P(ByteStreamTest, LargeContentCrossesRefills) {
  std::string content(200000, '\0');
  // i * 7 alone repeats every 256 bytes; the second term shifts the pattern by one per 65536
  // bytes, so blocks of that size swapped or read twice do not match.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 65536);
  Open(content);
  std::string back(content.size(), '\0');
  // Mixed access across block boundaries.
  std::size_t pos = 0;
  while (pos < 100000) back[pos++] = static_cast<char>(m_stream.Getc());
  // 100000 + 99999 leaves exactly one of the 200000 bytes for the Getc that follows.
  ASSERT_EQ(m_stream.Read(&back[pos], 99999), 99999u);
  pos += 99999;
  back[pos++] = static_cast<char>(m_stream.Getc());
  EXPECT_EQ(m_stream.Getc(), ByteStream::kEof);
  EXPECT_TRUE(back == content);
}

// The reader that takes a stream over goes on exactly where it stood, a
// pushed-back byte and the buffered window included; the old stream is closed.
TEST_P(ByteStreamTest, TakeOverContinuesWhereTheStreamStood) {
  std::string content(150000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 4096);
  for (bool pushedBack : {false, true}) {
    SCOPED_TRACE(pushedBack ? "with a pushed-back byte" : "mid-window");
    Open(content);
    EXPECT_GT(m_stream.PeekWindow(), 0u);
    const int first = m_stream.Getc();
    EXPECT_EQ(first, static_cast<unsigned char>(content[0]));
    std::string expected = content.substr(1);
    if (pushedBack) {
      // The first byte is 0, so 'Q' differs from the byte read and has to travel to the new reader
      // separately from the content.
      ASSERT_EQ(m_stream.Ungetc('Q'), 'Q');
      expected = "Q" + expected;
    }
    ByteStream reader;
    reader.TakeOver(m_stream);
    EXPECT_EQ(m_stream.Getc(), ByteStream::kEof);
    EXPECT_FALSE(m_stream.IsRegularFile());
    EXPECT_EQ(reader.IsRegularFile(), GetParam());
    EXPECT_EQ(reader.Remaining(), static_cast<long long>(expected.size()));
    std::string back(expected.size(), '\0');
    // One Getc and then a block read, so that a pushed-back byte and the bytes behind it are
    // joined across both ways of reading.
    back[0] = static_cast<char>(reader.Getc());
    ASSERT_EQ(reader.Read(&back[1], back.size() - 1), back.size() - 1);
    EXPECT_EQ(reader.Getc(), ByteStream::kEof);
    EXPECT_TRUE(back == expected);
  }
}

// Another stream opened at a byte of this one reads from there on with a
// position of its own: reading either leaves the other where it stood.
TEST_P(ByteStreamTest, AnotherStreamReadsFromItsOffsetOnItsOwn) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 1000);
  Open(content);
  std::string head(1000, '\0');
  ASSERT_EQ(m_stream.Read(&head[0], head.size()), head.size());
  EXPECT_EQ(m_stream.Position(), 1000);
  // Byte 999 is itself 'Q' (999 * 7 = 6993, which is 81 modulo 256), so this gives back the byte
  // just read and the position steps from 1000 to 999.
  ASSERT_EQ(m_stream.Ungetc('Q'), 'Q');
  EXPECT_EQ(m_stream.Position(), 999);
  ASSERT_EQ(m_stream.Getc(), 'Q');
  // The start, the place where the first stream stands, an odd offset far in, and the exact end,
  // which opens but has nothing left to read.
  for (long long offset : {0LL, 1000LL, 150001LL, 200000LL}) {
    SCOPED_TRACE(testing::Message() << "offset " << offset);
    ByteStream other;
    ASSERT_TRUE(m_stream.OpenAnother(other, offset));
    EXPECT_EQ(other.IsRegularFile(), GetParam());
    EXPECT_EQ(other.Remaining(), static_cast<long long>(content.size()) - offset);
    std::string rest(content.size() - static_cast<std::size_t>(offset), '\0');
    EXPECT_EQ(other.Read(rest.data(), rest.size()), rest.size());
    EXPECT_EQ(other.Getc(), ByteStream::kEof);
    EXPECT_TRUE(rest == content.substr(static_cast<std::size_t>(offset)));
  }
  // Past the end, or before the start, there is nothing to open.
  ByteStream other;
  EXPECT_FALSE(m_stream.OpenAnother(other, static_cast<long long>(content.size()) + 1));
  EXPECT_FALSE(m_stream.OpenAnother(other, -1));
  // The first stream goes on where it stood.
  EXPECT_EQ(m_stream.Getc(), static_cast<unsigned char>(content[1000]));
}

INSTANTIATE_TEST_SUITE_P(Backing, ByteStreamTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "File" : "Memory"; });

TEST(ByteStream, OpenFileFailsForAMissingFile) {
  ByteStream stream;
  // After a failed open the stream can still be asked for a byte and reports the end.
  EXPECT_FALSE(stream.OpenFile("/nonexistent/skyvue/file.hdr"));
  EXPECT_EQ(stream.Getc(), ByteStream::kEof);
}

// Opened again, a file is the very one open, not what its name names now.
TEST(ByteStream, AnotherStreamReadsTheOpenFileEvenWhenItsNameIsReused) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("skyvue-another-" + std::to_string(getpid()))).string();
  auto write = [&](const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  write("first file");
  ByteStream stream;
  ASSERT_TRUE(stream.OpenFile(path.c_str()));
  // Removed first so that the next write creates a new file under the name; "wb" on the existing
  // name would empty the file the stream has open.
  std::remove(path.c_str());
  write("other file");
  ByteStream other;
  ASSERT_TRUE(stream.OpenAnother(other, 6));
  char text[8] = {};
  EXPECT_EQ(other.Read(text, sizeof text), 4u);
  EXPECT_STREQ(text, "file");
  std::remove(path.c_str());
}

// A pipe can be read only once.
TEST(ByteStream, APipeCannotBeOpenedAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  // With no write end left, a reader meets the end after the three bytes instead of waiting for
  // more.
  close(fds[1]);
  ByteStream stream;
  // The path under /proc opens the pipe through a descriptor of its own, so the original read end
  // can be closed afterwards, but not before.
  ASSERT_TRUE(stream.OpenFile(("/proc/self/fd/" + std::to_string(fds[0])).c_str()));
  close(fds[0]);
  ByteStream other;
  // The refusal must not use up input: the first stream still delivers 'a' next.
  EXPECT_FALSE(stream.OpenAnother(other, 0));
  EXPECT_EQ(stream.Getc(), 'a');
}

}  // namespace
