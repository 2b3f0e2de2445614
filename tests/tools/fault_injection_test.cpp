// Faults from outside, as an unlucky user meets them, for every command of
// skyvue-cli that writes a file: a full disk, a read-only file system and
// directory, a file-size limit, address-space limits, threads that cannot
// start, eight writers into one name, /dev/full and /dev/zero, standard input and FIFOs. One table; each row
// checks the exit status, the one-line message with the file and the reason,
// that a previous output is byte for byte as it was, and that no temporary
// file is left behind. The observed outcome of every row is printed.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrevious = "previous output, kept\n";

// A command that writes: {HDR}, {EXR}, {BMP}, {ANI} are its inputs, {OUT} the
// directory it writes into; `outputs` are the files it writes there, the
// first being the one its messages name.
struct Writer {
  const char* name;
  const char* arguments;
  std::vector<std::string> outputs;
  const char* input;  // "{HDR}", "{EXR}", "{BMP}" or nullptr: the input a stream or device replaces
};

const Writer kWriters[] = {
    {"decode to PFM", "decode {HDR} {OUT}/o.pfm", {"o.pfm"}, "{HDR}"},
    {"decode to PPM", "decode {BMP} {OUT}/o.ppm", {"o.ppm"}, "{BMP}"},
    {"make-test-hdr", "make-test-hdr {OUT}/o.hdr --size 48", {"o.hdr"}, nullptr},
    {"make-sample", "make-sample {OUT}/o.hdr --size 32", {"o.hdr"}, nullptr},
    {"irradiance", "irradiance {HDR} {OUT}/o.hdr --size 48", {"o.hdr"}, "{HDR}"},
    {"cross-from-latlong", "cross-from-latlong {HDR} {OUT}/o.hdr --size 48", {"o.hdr"}, "{HDR}"},
    {"render to BMP", "render {HDR} {OUT}/o.bmp --threads 2", {"o.bmp"}, "{HDR}"},
    {"render to PNG", "render {HDR} {OUT}/o.png --threads 2", {"o.png"}, "{HDR}"},
    {"panorama", "panorama {BMP} {OUT}/o.bmp", {"o.bmp"}, "{BMP}"},
    {"export-dds", "export-dds {HDR} --out-dir {OUT}", {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"}, "{HDR}"},
    {"animate", "animate {ANI} {BMP} --size 128x96 --out-dir {OUT}",
     {"out0000.bmp", "out0001.bmp", "out0002.bmp", "out0003.bmp", "out0004.bmp", "out0005.bmp"}, "{BMP}"},
    {"decode to EXR", "decode {HDR} {OUT}/o.exr", {"o.exr"}, "{HDR}"},
    {"decode EXR to PFM", "decode {EXR} {OUT}/o.pfm", {"o.pfm"}, "{EXR}"},
    {"make-sample to EXR", "make-sample {OUT}/o.exr --size 32", {"o.exr"}, nullptr},
    {"irradiance to EXR", "irradiance {HDR} {OUT}/o.exr --size 48", {"o.exr"}, "{HDR}"},
    {"cross-from-latlong to EXR", "cross-from-latlong {HDR} {OUT}/o.exr --size 48", {"o.exr"}, "{HDR}"},
    {"render EXR to BMP", "render {EXR} {OUT}/o.bmp --threads 2", {"o.bmp"}, "{EXR}"},
    {"ibl", "ibl {HDR} {OUT} --size 16 --samples 4 --threads 2",
     {"specular.ktx2", "specular.dds", "irradiance.ktx2", "irradiance.dds", "sh.txt", "dfg.ktx2"}, "{HDR}"},
};

enum class Fault {
  FullTmpfs,          // a 512 KiB tmpfs filled to the last block (root)
  ReadOnlyMount,      // that tmpfs remounted read-only (root)
  ReadOnlyDirectory,  // mode 0555, written by a user it binds (nobody through setpriv when root)
  FileSizeLimit,      // ulimit -f 1 (1 KiB, less than any output)
  Memory13M,          // ulimit -v at five sizes, 1 to 12 MB above what the program needs to start
  Memory14M,
  Memory16M,
  Memory18M,
  Memory24M,
  NoThreads,          // ulimit -u 1 (as nobody through setpriv when root): no thread can start
  EightWriters,       // eight runs of the command at once into the same names
  DevFullOutput,      // the output is /dev/full
  DevZeroInput,       // the input is /dev/zero
  StandardInput,      // the input is "-", given on standard input
  FifoInput,          // the input is a FIFO fed by another process
  FifoOutput,         // the output is a FIFO read by another process
};

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::FullTmpfs: return "full tmpfs";
    case Fault::ReadOnlyMount: return "read-only mount";
    case Fault::ReadOnlyDirectory: return "read-only directory (non-root)";
    case Fault::FileSizeLimit: return "ulimit -f 1";
    case Fault::Memory13M: return "ulimit -v start + 1 MB";
    case Fault::Memory14M: return "ulimit -v start + 2 MB";
    case Fault::Memory16M: return "ulimit -v start + 4 MB";
    case Fault::Memory18M: return "ulimit -v start + 6 MB";
    case Fault::Memory24M: return "ulimit -v start + 12 MB";
    case Fault::NoThreads: return "ulimit -u 1 (no thread starts)";
    case Fault::EightWriters: return "8 parallel writers";
    case Fault::DevFullOutput: return "/dev/full output";
    case Fault::DevZeroInput: return "/dev/zero input";
    case Fault::StandardInput: return "- (standard input)";
    case Fault::FifoInput: return "FIFO input";
    case Fault::FifoOutput: return "FIFO output";
  }
  return "";
}

const Fault kFaults[] = {
    Fault::FullTmpfs, Fault::ReadOnlyMount, Fault::ReadOnlyDirectory, Fault::FileSizeLimit, Fault::Memory13M,
    Fault::Memory14M, Fault::Memory16M,     Fault::Memory18M,         Fault::Memory24M,     Fault::NoThreads,
    Fault::EightWriters, Fault::DevFullOutput, Fault::DevZeroInput, Fault::StandardInput, Fault::FifoInput,
    Fault::FifoOutput,
};

bool IsMemoryLimit(Fault f) {
  return f == Fault::Memory13M || f == Fault::Memory14M || f == Fault::Memory16M || f == Fault::Memory18M || f == Fault::Memory24M;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}


// Exit status of a shell script, 128 + signal when it was killed, with its
// standard error.
struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunScript(const std::string& script, const std::string& errPath) {
  const std::string command = "bash -c '" + script + "' >/dev/null 2>" + errPath;
  const int raw = std::system(command.c_str());
  Outcome o;
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.status = 128 + WTERMSIG(raw);
  o.err = ReadWholeFile(errPath);
  return o;
}

std::string LimitedTo(int kb) { return "ulimit -v " + std::to_string(kb) + "; exec "; }

// The smallest address space (KiB, in 512 KiB steps) in which the tool starts
// at all: the shared libraries alone take a machine-dependent part of it.
int StartMemoryKb() {
  for (int kb = 4096; kb <= 262144; kb += 512) {
    const std::string script = LimitedTo(kb) + "\"" + SKYVUE_CLI_PATH + "\" --help";
    if (std::system(("bash -c '" + script + "' >/dev/null 2>&1").c_str()) == 0) return kb;
  }
  return 262144;
}

std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".skyvue-", 0) == 0) found.push_back(name);
  }
  return found;
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "skyvue-faults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // Readable by the unprivileged user of the read-only rows.
    ::chmod(m_root.c_str(), 0755);
    m_in = m_root + "/in";
    fs::create_directory(m_in);
    ::chmod(m_in.c_str(), 0755);
    m_inputs["{HDR}"] = m_in + "/cross.hdr";
    m_inputs["{BMP}"] = m_in + "/pano.bmp";
    m_inputs["{ANI}"] = m_in + "/track.ani";
    m_inputs["{EXR}"] = m_in + "/cross.exr";
    ASSERT_EQ(RunCli("make-test-hdr " + m_inputs["{HDR}"] + " --size 48").status, 0);
    ASSERT_EQ(RunCli("decode " + m_inputs["{HDR}"] + " " + m_inputs["{EXR}"]).status, 0);
    ASSERT_EQ(RunCli("render " + m_inputs["{HDR}"] + " " + m_inputs["{BMP}"] + " --threads 2").status, 0);
    // Two keyframes, six frames: count, frame count, then theta, phi, up,
    // fov x, fov y of each (no byte 0x0A, so no line-end translation).
    std::string ani;
    auto put = [&ani](const void* p) { ani.append(static_cast<const char*>(p), 4); };
    const int header[2] = {2, 6};
    put(&header[0]);
    put(&header[1]);
    for (float theta : {0.0f, 1.5f}) {
      const float k[7] = {theta, 0.25f, 0.0f, 0.0f, 1.0f, 1.25f, 1.0f};
      for (const float& v : k) put(&v);
    }
    ASSERT_TRUE(WriteWholeFile(m_inputs["{ANI}"], ani));
    for (const std::string& p : {m_inputs["{HDR}"], m_inputs["{EXR}"], m_inputs["{BMP}"], m_inputs["{ANI}"]})
      ::chmod(p.c_str(), 0644);
    // Reference outputs, written without any fault.
    for (const Writer& w : kWriters) {
      const std::string dir = m_root + "/ref-" + std::to_string(&w - kWriters);
      fs::create_directory(dir);
      ASSERT_EQ(RunScript("exec " + Command(w, dir), m_root + "/ref.err").status, 0) << w.name;
      for (const std::string& out : w.outputs) m_reference[w.name][out] = ReadWholeFile(dir + "/" + out);
    }
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

  std::string Command(const Writer& w, const std::string& outDir,
                      const std::map<std::string, std::string>& inputs = {}) const {
    std::string text = std::string("\"") + SKYVUE_CLI_PATH + "\" " + w.arguments;
    for (const auto& [key, path] : m_inputs) {
      const auto replaced = inputs.find(key);
      text = Replace(text, key, replaced != inputs.end() ? replaced->second : path);
    }
    return Replace(text, "{OUT}", outDir);
  }

  std::string m_root, m_in;
  std::map<std::string, std::string> m_inputs;
  std::map<std::string, std::map<std::string, std::string>> m_reference;
};

TEST_F(FaultInjection, EveryWriterUnderEveryFault) {
  const bool root = ::geteuid() == 0;
  const bool setpriv = std::system("command -v setpriv >/dev/null 2>&1") == 0;
  const int startKb = SanitizedBuild() ? 0 : StartMemoryKb();
  std::printf("skyvue-cli starts in %d KiB of address space\n", startKb);
  std::string table = "\n| fault | command | status | message |\n|---|---|---|---|\n";
  int serial = 0;
  for (Fault fault : kFaults) {
    for (const Writer& w : kWriters) {
      const std::string label = std::string(FaultName(fault)) + " / " + w.name;
      SCOPED_TRACE(label);
      const bool directoryOutput = w.outputs.size() > 1;
      auto skip = [&](const std::string& why) { table += "| " + std::string(FaultName(fault)) + " | " + w.name + " | skipped | " + why + " |\n"; };
      if ((fault == Fault::FullTmpfs || fault == Fault::ReadOnlyMount) && !root) { skip("needs root to mount"); continue; }
      if ((fault == Fault::ReadOnlyDirectory || fault == Fault::NoThreads) && root && !setpriv) {
        skip("no setpriv");
        continue;
      }
      if (IsMemoryLimit(fault) && SanitizedBuild()) { skip("sanitizer shadow memory"); continue; }
      // LeakSanitizer starts a thread of its own at exit.
      if (fault == Fault::NoThreads && SanitizedBuild()) { skip("sanitizer needs a thread"); continue; }
      if ((fault == Fault::DevFullOutput || fault == Fault::FifoOutput) && directoryOutput) { skip("writes a directory"); continue; }
      if ((fault == Fault::DevZeroInput || fault == Fault::StandardInput || fault == Fault::FifoInput) && !w.input) { skip("reads no file"); continue; }

      const std::string dir = m_root + "/case-" + std::to_string(serial++);
      fs::create_directory(dir);
      ::chmod(dir.c_str(), 0755);
      bool mounted = false;
      if (fault == Fault::FullTmpfs || fault == Fault::ReadOnlyMount) {
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0) { skip("mount refused"); continue; }
        mounted = true;
      }
      // The previous output, which no failure may touch.
      for (const std::string& out : w.outputs) ASSERT_TRUE(WriteWholeFile(dir + "/" + out, kPrevious));
      if (fault == Fault::FullTmpfs) {
        // Fill every block that is left.
        std::system(("dd if=/dev/zero of=" + dir + "/filler bs=4k >/dev/null 2>&1").c_str());
      }
      if (fault == Fault::ReadOnlyMount) {
        ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
      }
      if (fault == Fault::ReadOnlyDirectory) ::chmod(dir.c_str(), 0555);
      if (fault == Fault::NoThreads) {
        ::chmod(dir.c_str(), 0777);  // written by nobody
        for (const std::string& out : w.outputs) ::chmod((dir + "/" + out).c_str(), 0666);
      }

      std::map<std::string, std::string> inputs;
      std::string outDir = dir;
      std::string script;
      std::string expectedPath = dir + "/" + w.outputs[0];
      // Named like the output, whose extension chooses the format.
      const std::string fifo = dir + "/fifo" + fs::path(w.outputs[0]).extension().string();
      const std::string captured = m_root + "/captured-" + std::to_string(serial);
      if (fault == Fault::DevZeroInput) inputs[w.input] = "/dev/zero";
      if (fault == Fault::StandardInput) inputs[w.input] = "-";
      if (fault == Fault::FifoInput) {
        ::mkfifo(fifo.c_str(), 0644);
        inputs[w.input] = fifo;
      }
      std::string command = Command(w, outDir, inputs);
      if (fault == Fault::DevFullOutput || fault == Fault::FifoOutput) {
        const std::string target = fault == Fault::DevFullOutput ? "/dev/full" : fifo;
        if (fault == Fault::FifoOutput) ::mkfifo(fifo.c_str(), 0644);
        command = Replace(command, dir + "/" + w.outputs[0], target);
        expectedPath = target;
      }
      switch (fault) {
        case Fault::ReadOnlyDirectory:
          script = (root ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : "exec ") + command;
          break;
        case Fault::FileSizeLimit: script = "ulimit -f 1; exec " + command; break;
        case Fault::NoThreads:
          // The limit counts the user's processes, which root is exempt from.
          script = std::string("ulimit -u 1; exec ") + (root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                   command;
          break;
        case Fault::Memory13M: script = LimitedTo(startKb + 1024) + command; break;
        case Fault::Memory14M: script = LimitedTo(startKb + 2048) + command; break;
        case Fault::Memory16M: script = LimitedTo(startKb + 4096) + command; break;
        case Fault::Memory18M: script = LimitedTo(startKb + 6144) + command; break;
        case Fault::Memory24M: script = LimitedTo(startKb + 12288) + command; break;
        case Fault::EightWriters: {
          // Eight at once; the script's status is the first failure.
          script = "p=; for i in 1 2 3 4 5 6 7 8; do " + command + " 2>>" + dir + "/../err-" + std::to_string(serial) +
                   " & p=\"$p $!\"; done; s=0; for j in $p; do wait $j || s=$?; done; exit $s";
          break;
        }
        case Fault::StandardInput: script = "exec " + command + " < " + m_inputs[w.input]; break;
        case Fault::FifoInput: script = "cat " + m_inputs[w.input] + " > " + fifo + " & exec " + command; break;
        case Fault::FifoOutput:
          // Opening the FIFO once more releases the reader should the command never open it.
          script = "cat " + fifo + " > " + captured + " & " + command + "; s=$?; : <>" + fifo + "; wait; exit $s";
          break;
        default: script = "exec " + command; break;
      }
      Outcome o = RunScript(script, m_root + "/run.err");
      if (fault == Fault::FifoInput) {
        // A feeder still waiting for a reader is let go (it then ends on SIGPIPE).
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
      if (fault == Fault::EightWriters) o.err += ReadWholeFile(m_root + "/err-" + std::to_string(serial));
      // Progress lines of animate are not messages.
      std::string message;
      for (std::size_t at = 0; at < o.err.size();) {
        const std::size_t end = o.err.find('\n', at);
        const std::string line = o.err.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("frame ", 0) != 0) message += line + "\n";
        at = end == std::string::npos ? o.err.size() : end + 1;
      }
      if (fault == Fault::ReadOnlyDirectory) ::chmod(dir.c_str(), 0755);
      std::string oneLine = message;
      if (!oneLine.empty() && oneLine.back() == '\n') oneLine.pop_back();
      table += "| " + std::string(FaultName(fault)) + " | " + w.name + " | " + std::to_string(o.status) + " | " +
               (oneLine.empty() ? "(none)" : Replace(Replace(oneLine, m_root, "…"), "|", "\\|")) + " |\n";

      // Never killed: no abort (134), no SIGXFSZ (153), no crash.
      EXPECT_LT(o.status, 128) << o.err;
      auto expectPreviousKept = [&] {
        for (const std::string& out : w.outputs) {
          if (fault == Fault::DevFullOutput || fault == Fault::FifoOutput) break;
          EXPECT_EQ(ReadWholeFile(dir + "/" + out), kPrevious) << out;
        }
      };
      auto expectReference = [&] {
        for (const std::string& out : w.outputs) {
          const std::string written =
              fault == Fault::FifoOutput ? ReadWholeFile(captured) : ReadWholeFile(dir + "/" + out);
          EXPECT_TRUE(written == m_reference[w.name][out]) << out << ": " << written.size() << " bytes, expected "
                                                           << m_reference[w.name][out].size();
        }
      };
      auto expectFailure = [&](const std::vector<std::string>& words) {
        EXPECT_EQ(o.status, 1) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        for (const std::string& word : words) EXPECT_NE(message.find(word), std::string::npos) << word << " in " << message;
        expectPreviousKept();
      };
      const bool animate = std::string(w.name) == "animate";
      const std::string animateName = w.outputs[0];  // animate runs in its directory and names frames so
      const std::string& named = animate ? animateName : expectedPath;
      switch (fault) {
        case Fault::FullTmpfs:
          if (animate) {
            expectFailure({"no frame was written", dir});  // refused before the first frame
          } else {
            expectFailure({named, "No space left on device"});
          }
          break;
        case Fault::ReadOnlyMount: expectFailure({named, "Read-only file system"}); break;
        case Fault::ReadOnlyDirectory: expectFailure({named, "Permission denied"}); break;
        case Fault::FileSizeLimit: expectFailure({named, "File too large"}); break;
        case Fault::DevFullOutput: expectFailure({"/dev/full", "No space left on device"}); break;
        // The viewer's load messages name the file by its name alone.
        case Fault::DevZeroInput: expectFailure({"zero"}); break;
        case Fault::Memory13M:
        case Fault::Memory14M:
        case Fault::Memory16M:
        case Fault::Memory18M:
        case Fault::Memory24M:
          // Either done, and exactly right, or refused for lack of memory
          // with everything as it was.
          if (o.status == 0) {
            expectReference();
          } else {
            expectFailure({});
            EXPECT_TRUE(message.find("memory") != std::string::npos ||
                        message.find("more than can be allocated") != std::string::npos)
                << message;
          }
          break;
        case Fault::NoThreads:  // fewer threads, the same result
        case Fault::EightWriters:
        case Fault::StandardInput:
        case Fault::FifoInput:
        case Fault::FifoOutput:
          EXPECT_EQ(o.status, 0) << message;
          expectReference();
          break;
      }
      EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
      if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    }
  }
  std::printf("%s", table.c_str());
}

}  // namespace
