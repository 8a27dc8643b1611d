// A test fixture with a private scratch folder per test, removed afterwards; velt-drive runs there.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace velt::drive::testing {

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velt-drive-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs velt-drive (`program`) with `args` inside the scratch folder.
  ProgramResult run_in_scratch(const std::string& program, std::vector<std::string> args) const {
    args.insert(args.begin(), program);
    return run_program(std::move(args), dir_.string());
  }

  std::filesystem::path dir_;
};

}  // namespace velt::drive::testing
