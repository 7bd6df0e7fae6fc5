#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace host::shell::testing {

// Runs `check` in a child process made in gtest's death-test `style` ("threadsafe": a newly
// started copy of the test program; "fast": a fork that sees all the test set up) and expects
// it to return no problem. What it returns is the problem, shown when the expectation fails.
inline void expect_in_child_process(const char* style, const std::function<std::string()>& check) {
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_EXIT(
      {
        std::string problem = check();
        std::fputs(problem.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(problem.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// `check` in a newly started copy of the test program: nothing resolved, installed or written
// yet in that process.
inline void expect_in_fresh_process(const std::function<std::string()>& check) {
  expect_in_child_process("threadsafe", check);
}

}  // namespace host::shell::testing
