// Test helper: gives each test its own data folder, so the cases of one program run side by side.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace bg::testing {

// Points BACKGAMMON_HOME at "<the program's folder>/<suite>.<test>" for the running test.
inline void UseOwnDataFolder() {
  static const std::string base = std::getenv("BACKGAMMON_HOME") ? std::getenv("BACKGAMMON_HOME") : "/tmp/bg-test-home";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  setenv("BACKGAMMON_HOME", (base + "/" + info->test_suite_name() + "." + info->name()).c_str(), 1);
}

}  // namespace bg::testing
