/*
 * Checks the log macros, the level filter and the failure helpers through a sink that stores what
 * it receives. The tests share that sink, because the facade accepts only the first one, so a test
 * clears its lines before counting them.
 */
#include "base/log.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/log_failure.h"

namespace base::log {
namespace {

// An owning copy of a Record. The record's message is a view of a string the macro formats for one
// call, so keeping the view would leave it dangling.
struct Line {
  Level level;
  std::string target;
  std::string message;
  std::string file;
  uint32_t line;
};

class RecordingLogger : public Logger {
 public:
  bool enabled(Level, std::string_view) const override { return true; }
  void log(const Record& record) override {
    lines.push_back({record.level, std::string(record.target), std::string(record.message), record.file, record.line});
  }
  void flush() override {}
  std::vector<Line> lines;
};

// The facade keeps its first logger for the life of the process, so one is shared here.
RecordingLogger& recorder() {
  static RecordingLogger logger;
  // A static initialiser runs once, so later calls return the same logger without trying to
  // install it again.
  [[maybe_unused]] static const bool installed = set_logger(&logger);
  return logger;
}

TEST(LogTest, FirstInstalledLoggerWinsAndReceivesFormattedRecords) {
  RecordingLogger& sink = recorder();
  RecordingLogger other;
  // The refusal also matters for lifetime: other ends with this test, and the facade must not keep
  // a pointer to it.
  EXPECT_FALSE(set_logger(&other));
  EXPECT_EQ(logger(), &sink);

  sink.lines.clear();
  LOG_WARN("brix::window", "size {}x{}", 800, 600);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].level, Level::Warn);
  EXPECT_EQ(sink.lines[0].target, "brix::window");
  EXPECT_EQ(sink.lines[0].message, "size 800x600");
}

TEST(LogTest, RecordsAboveTheMaximumLevelAreNeverFormatted) {
  RecordingLogger& sink = recorder();
  sink.lines.clear();
  // The counts below rest on the starting level, so a test that changes it must set it back.
  EXPECT_EQ(max_level(), Level::Info);
  int formatted = 0;
  // The macro evaluates its arguments inside the level test, so this counter shows whether
  // formatting was reached. Debug and Trace leave it at 0, and Info raises it to 1, which is also
  // the logged text.
  auto count = [&] { return ++formatted; };
  LOG_DEBUG("kivora", "{}", count());
  LOG_TRACE("kivora", "{}", count());
  LOG_INFO("kivora", "{}", count());
  EXPECT_EQ(formatted, 1);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].message, "1");
}

TEST(LogFailureTest, AFailureIsLoggedAtErrorAfterWhatWasBeingDoneAndAtTheCallersLine) {
  RecordingLogger& sink = recorder();
  sink.lines.clear();
  // The next call must stay on the line directly below, as the test expects its record at
  // caller.line() + 1.
  const SourceLocation caller = SourceLocation::current();
  base::log_failure("brix::window", "unable to flash the window", Result<int>(Error("no display").context("flash")));
  base::log_error("kivora::platform", "single instance", Error("locked"));
  // Neither Result holds an error, so these two calls add nothing and the count stays at 2.
  base::log_failure("brix::window", "unused", Result<int>(7));
  base::log_failure("brix::window", "unused", Result<void>());
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].level, Level::Error);
  EXPECT_EQ(sink.lines[0].target, "brix::window");
  // Three layers, outermost first: the text given to log_failure, the context added to the error,
  // then the root message.
  EXPECT_EQ(sink.lines[0].message, "unable to flash the window: flash: no display");
  EXPECT_EQ(sink.lines[0].file, caller.file_name());
  EXPECT_EQ(sink.lines[0].line, caller.line() + 1);
  EXPECT_EQ(sink.lines[1].level, Level::Error);
  EXPECT_EQ(sink.lines[1].target, "kivora::platform");
  EXPECT_EQ(sink.lines[1].message, "single instance: locked");
}

TEST(LogTest, LevelNames) {
  EXPECT_EQ(level_name(Level::Error), "ERROR");
  EXPECT_EQ(level_name(Level::Warn), "WARN");
  EXPECT_EQ(level_name(Level::Info), "INFO");
  EXPECT_EQ(level_name(Level::Debug), "DEBUG");
  EXPECT_EQ(level_name(Level::Trace), "TRACE");
}

}  // namespace
}  // namespace base::log
