#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest-spi.h>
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

// `body` and its gtest expectations in a newly started copy of the test program; the test fails
// with the failures they gave there.
inline void expect_passes_in_fresh_process(const std::function<void()>& body) {
  expect_in_fresh_process([&]() -> std::string {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      body();
    }
    std::string failures;
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& result = results.GetTestPartResult(i);
      if (!result.failed()) continue;
      failures += std::string(result.file_name() ? result.file_name() : "?") + ":" +
                  std::to_string(result.line_number()) + ": " + result.message() + "\n";
    }
    return failures;
  });
}

}  // namespace host::shell::testing
