// A test fixture with a fresh directory of its own, removed afterwards
// (read-only modes the test set are undone first).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "skyvue_scratch_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    ::chmod(m_dir.c_str(), 0755);
    for (const std::string& name : Entries()) {
      const std::string path = m_dir + "/" + name;
      if (::rmdir(path.c_str()) != 0) std::remove(path.c_str());
    }
    ::rmdir(m_dir.c_str());
  }
  std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
  // The names in the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(m_dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string m_dir;
};
