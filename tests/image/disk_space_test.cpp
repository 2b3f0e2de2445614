// Free space and existing file sizes for export estimates.
#include "image/disk_space.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(DiskSpace, ExistingFileBytesCountsRegularFilesOnly) {
  std::string dir = ::testing::TempDir() + "disk_space_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string file = dir + "/frame.bmp";
  std::ofstream(file, std::ios::binary) << std::string(1234, 'x');
  EXPECT_EQ(ExistingFileBytes(file), 1234);
  EXPECT_EQ(ExistingFileBytes(dir + "/missing.bmp"), 0);
  EXPECT_EQ(ExistingFileBytes(dir), 0);          // a directory frees nothing
  EXPECT_EQ(ExistingFileBytes("/dev/zero"), 0);  // nor a device
  std::remove(file.c_str());
  ::rmdir(dir.c_str());
}

TEST(DiskSpace, AvailableBytesFollowTheFileSystem) {
  EXPECT_GT(AvailableDiskBytes("."), 0);
  EXPECT_EQ(AvailableDiskBytes("/nonexistent/skyvue"), -1);
  // A 1 MiB tmpfs, when we may mount one: nearly all free, then none once filled.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::string dir = ::testing::TempDir() + "disk_space_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
    ::rmdir(dir.c_str());
    GTEST_SKIP() << "mount refused";
  }
  EXPECT_GT(AvailableDiskBytes(dir), 900 * 1024);
  EXPECT_LE(AvailableDiskBytes(dir), 1024 * 1024);
  std::system(("dd if=/dev/zero of=" + dir + "/filler bs=4k >/dev/null 2>&1").c_str());
  EXPECT_EQ(AvailableDiskBytes(dir), 0);
  ::umount2(dir.c_str(), MNT_DETACH);
  ::rmdir(dir.c_str());
}

}  // namespace
