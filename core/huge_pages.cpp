// Huge-page hints for large buffers; see huge_pages.h.
#include "core/huge_pages.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// The virtio device id of a memory balloon and its feature bit for free
// page reporting (VIRTIO_BALLOON_F_REPORTING).
constexpr unsigned long kBalloonDevice = 5;
constexpr std::size_t kReportingFeature = 5;

std::atomic<int> g_assumed{-1};

bool ReadLine(const std::filesystem::path& file, std::string& line) {
  std::ifstream in(file);
  return static_cast<bool>(std::getline(in, line));
}

bool FreePagesGoBackToHost() {
  const int assumed = g_assumed.load();
  if (assumed >= 0) return assumed != 0;
  // Devices do not come and go during a load: looked at once.
  static const bool found = HostTakesBackFreePages("/sys");
  return found;
}

}  // namespace

bool HostTakesBackFreePages(const std::string& sysfsRoot) {
  std::error_code error;
  std::filesystem::directory_iterator devices(std::filesystem::path(sysfsRoot) / "bus/virtio/devices", error);
  const std::filesystem::directory_iterator end;
  for (; !error && devices != end; devices.increment(error)) {
    const std::filesystem::directory_entry& device = *devices;
    std::string id, features;
    if (!ReadLine(device.path() / "device", id) || !ReadLine(device.path() / "features", features)) continue;
    // "0x0005"; the features a string of 0s and 1s, bit i at index i.
    std::size_t used = 0;
    unsigned long value = 0;
    try {
      value = std::stoul(id, &used, 16);
    } catch (const std::exception&) {
      continue;
    }
    if (used != id.size() || value != kBalloonDevice) continue;
    if (features.size() > kReportingFeature && features[kReportingFeature] == '1') return true;
  }
  return false;
}

std::size_t AdviseHugePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!p || bytes < kHugePageHintBytes) return 0;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePage - 1);
  if (end <= begin) return 0;
  if (FreePagesGoBackToHost()) return 0;
  if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return 0;
  return end - begin;
#else
  (void)p;
  (void)bytes;
  return 0;
#endif
}

namespace huge_pages_testing {
void AssumeHostTakesBackFreePages(int takes) { g_assumed = takes < 0 ? -1 : (takes ? 1 : 0); }
}  // namespace huge_pages_testing
