// Asking the kernel to back a large, not yet touched buffer with huge pages:
// the first writes into a cube texture, a cross or an encoder's scratch then
// fault in 2 MB at a time instead of 4 KB, which takes a large share of a big
// load's time otherwise. Only a hint: without transparent huge pages (or off
// Linux) nothing changes.
//
// Not in a virtual machine whose balloon hands free memory back to the host
// (virtio free page reporting, as Firecracker, crosvm and QEMU offer): the
// kernel reports free 2 MB blocks, exactly what a huge page is made of, so a
// new huge page is mostly one the host has taken away, and zeroing it costs
// the host's fault on each of its small pages. Measured on such a machine, the
// textures of a 16K panorama then took twice as long to encode as with
// ordinary pages. Held by tests/core/huge_pages_test.cpp.
#pragma once

#include <cstddef>
#include <string>

// Buffers below this are left to the ordinary pages.
inline constexpr std::size_t kHugePageHintBytes = std::size_t{8} << 20;

// Advises the whole 2 MB pages inside [p, p + bytes); returns the bytes
// advised (0 for a small buffer, where the hint is not available, or where
// free pages go back to the host).
std::size_t AdviseHugePages(void* p, std::size_t bytes);

// Whether the sysfs tree at `sysfsRoot` ("/sys") shows a virtio balloon that
// reports free pages to its host. An unreadable tree counts as no.
bool HostTakesBackFreePages(const std::string& sysfsRoot);

namespace huge_pages_testing {
// Makes AdviseHugePages act as if free pages did (1) or did not (0) go back
// to the host; -1 returns to what /sys shows.
void AssumeHostTakesBackFreePages(int takes);
}  // namespace huge_pages_testing
