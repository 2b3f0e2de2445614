// Huge-page hints: small buffers are left alone, large ones advised on
// whole 2 MB pages inside them, and the memory stays ordinary memory; no
// hint where a balloon hands free pages back to the host, told from sysfs.
#include "core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMb = std::size_t{1} << 20;

bool KernelHasHugePages() { return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good(); }

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Puts the host's behaviour back to what /sys shows after each test.
class HugePages : public ::testing::Test {
 protected:
  void TearDown() override { huge_pages_testing::AssumeHostTakesBackFreePages(-1); }
};

TEST_F(HugePages, SmallOrMissingBuffersAreNotAdvised) {
  huge_pages_testing::AssumeHostTakesBackFreePages(0);
  std::unique_ptr<char[], FreeDeleter> small(static_cast<char*>(std::calloc(kHugePageHintBytes - 1, 1)));
  ASSERT_TRUE(small);
  EXPECT_EQ(AdviseHugePages(small.get(), kHugePageHintBytes - 1), 0u);
  EXPECT_EQ(AdviseHugePages(nullptr, 64 * kMb), 0u);
}

TEST_F(HugePages, LargeBufferIsAdvisedOnWholePagesInsideItAndStaysZeroed) {
  huge_pages_testing::AssumeHostTakesBackFreePages(0);
  for (std::size_t bytes : {kHugePageHintBytes, 37 * kMb + 123}) {
    SCOPED_TRACE(bytes);
    std::unique_ptr<char[], FreeDeleter> buffer(static_cast<char*>(std::calloc(bytes, 1)));
    ASSERT_TRUE(buffer);
    const std::size_t advised = AdviseHugePages(buffer.get(), bytes);
    if (!KernelHasHugePages()) {
      EXPECT_EQ(advised, 0u);
      continue;
    }
    EXPECT_EQ(advised % (2 * kMb), 0u);
    EXPECT_LE(advised, bytes);
    EXPECT_GE(advised + 4 * kMb, bytes);  // at most a part page lost at each end
    // Still the zeroed memory calloc gave, and writable to its last byte.
    EXPECT_EQ(buffer[bytes / 2], 0);
    EXPECT_EQ(buffer[bytes - 1], 0);
    std::memset(buffer.get(), 0x5A, bytes);
    EXPECT_EQ(buffer[bytes - 1], 0x5A);
  }
}

TEST_F(HugePages, NoHintWhereFreePagesGoBackToTheHost) {
  huge_pages_testing::AssumeHostTakesBackFreePages(1);
  const std::size_t bytes = 37 * kMb;
  std::unique_ptr<char[], FreeDeleter> buffer(static_cast<char*>(std::calloc(bytes, 1)));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(AdviseHugePages(buffer.get(), bytes), 0u);
}

// A sysfs tree of virtio devices, each an id and a feature string.
struct VirtioDevice {
  const char* id;        // null: no file
  const char* features;  // null: no file
};

struct BalloonCase {
  const char* name;
  std::vector<VirtioDevice> devices;
  bool takesBack;
};

class FakeSysfs {
 public:
  explicit FakeSysfs(const std::vector<VirtioDevice>& devices) {
    m_root = std::filesystem::temp_directory_path() /
             ("skyvue-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "bus/virtio/devices");
    int index = 0;
    for (const VirtioDevice& device : devices) {
      const std::filesystem::path dir = m_root / "bus/virtio/devices" / ("virtio" + std::to_string(index++));
      std::filesystem::create_directories(dir);
      if (device.id) std::ofstream(dir / "device") << device.id << "\n";
      if (device.features) std::ofstream(dir / "features") << device.features << "\n";
    }
  }
  ~FakeSysfs() { std::filesystem::remove_all(m_root); }
  std::string Root() const { return m_root.string(); }

 private:
  std::filesystem::path m_root;
};

TEST_F(HugePages, BalloonThatReportsFreePagesIsToldFromSysfs) {
  // Bit 5 of the features is free page reporting; device 0x0005 the balloon.
  const char* reporting = "01100101000000000000000000000000100000000000";
  const char* notReporting = "01100001000000000000000000000000100000000000";
  const BalloonCase cases[] = {
      {"reporting balloon", {{"0x0005", reporting}}, true},
      {"balloon among other devices", {{"0x0002", notReporting}, {"0x0001", reporting}, {"0x0005", reporting}}, true},
      {"balloon without reporting", {{"0x0005", notReporting}}, false},
      {"another device with bit 5", {{"0x0001", reporting}}, false},
      {"feature string too short", {{"0x0005", "01100"}}, false},
      {"id not a number", {{"balloon", reporting}}, false},
      {"id with trailing text", {{"0x0005x", reporting}}, false},
      {"no features file", {{"0x0005", nullptr}}, false},
      {"no id file", {{nullptr, reporting}}, false},
      {"no devices", {}, false},
  };
  for (const BalloonCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysfs sysfs(c.devices);
    EXPECT_EQ(HostTakesBackFreePages(sysfs.Root()), c.takesBack);
  }
  EXPECT_FALSE(HostTakesBackFreePages("/nonexistent-sysfs-root"));
}

}  // namespace
