// Free disk space through statvfs.
#include "image/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>

long long AvailableDiskBytes(const std::string& directory) {
  struct statvfs fs;
  if (::statvfs(directory.empty() ? "." : directory.c_str(), &fs) != 0) return -1;
  const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  const unsigned long long blocks = fs.f_bavail;
  // The product is tested by division before it is formed, so a space too large for long long is
  // reported as LLONG_MAX instead of wrapping. A unit of zero skips the division and gives 0.
  if (unit != 0 && blocks > static_cast<unsigned long long>(LLONG_MAX) / unit) return LLONG_MAX;
  return static_cast<long long>(blocks * unit);
}

long long ExistingFileBytes(const std::string& path) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return 0;
  return static_cast<long long>(s.st_size);
}
