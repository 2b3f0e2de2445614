// Shared set-up of the viewer tests: the headless backend with an empty
// script, the program's resources, and "debug.txt" kept in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Skyvue.h"
#include "app/SkyvueDlg.h"
#include "app/globals.h"
#include "app/resources.h"
#include "platform/win/headless_backend.h"
#include "platform/win/user_input.h"

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxHeadlessBackend().Reset();
    AfxSetResourceTable(&SkyvueResourceTable());
    m_logDir = std::filesystem::temp_directory_path() /
               ("skyvue_app_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_logDir);
    m_logDirText = m_logDir.string();
    g_debugLogDirectory = m_logDirText.c_str();
  }
  void TearDown() override {
    g_debugLogDirectory = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(m_logDir, ec);
  }
  HeadlessBackend& Backend() { return AfxHeadlessBackend(); }

  std::filesystem::path m_logDir;
  std::string m_logDirText;
};
