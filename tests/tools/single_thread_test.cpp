// SKYVUE_THREADS=1 keeps the whole program on one thread: export-dds, which
// otherwise normalises, encodes and uploads on several, starts none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "core/parallel_for.h"
#include "tests/tools/viewer_files.h"
#include "tools/cli_command.h"

namespace {

int TasksOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

int ExportDds(const TestDirectory& dir) {
  ParsedArgs args;
  args.positional = {dir / "cross.hdr"};
  args.options["out-dir"] = dir.Path();
  return kExportDdsCommand.run(args);
}

// The command runs in a child process of its own: a fresh process holds one
// thread, whatever threads this one has started, and the viewer's globals the
// command leaves behind go with it.
TEST(SingleThread, ExportDdsStartsNoThreadWithSkyvueThreadsOne) {
  TestDirectory dir("single-thread");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 256));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("SKYVUE_THREADS", "1", 1);
    const int tasks = TasksOfThisProcess();
    const int started = WorkerThreadsStarted();
    const int status = ExportDds(dir);
    const bool oneThread = tasks == 1 && TasksOfThisProcess() == 1;
    _exit(status != 0 ? 2 : !oneThread ? 3 : WorkerThreadsStarted() != started ? 4 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 2: the export failed; 3: the process had another thread; 4: the pool started one.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The tool on four threads writes the same bytes.
  std::filesystem::create_directories(dir / "four");
  ::setenv("SKYVUE_THREADS", "4", 1);
  const CliRun run = RunCli("export-dds " + dir / "cross.hdr" + " --out-dir " + dir / "four");
  ::unsetenv("SKYVUE_THREADS");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"}) {
    SCOPED_TRACE(name);
    const std::string oneThread = ReadWholeFile(dir / name);
    EXPECT_FALSE(oneThread.empty());
    EXPECT_EQ(ReadWholeFile(dir / ("four/" + std::string(name))), oneThread);
  }
}

}  // namespace
