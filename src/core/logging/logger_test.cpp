#include "src/core/logging/logger.h"

#include <time.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/panic.h"
#include "base/testing/temp_dir.h"

namespace kivora::logging {
namespace {

namespace fs = std::filesystem;
using base::log::Level;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void log(Logger& logger, Level level, std::string_view target, std::string_view message) {
  logger.log(base::log::Record{level, target, message, __FILE__, __LINE__});
}

const std::regex kLine(
    R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\.\d{3} (ERROR|WARN |INFO |DEBUG|TRACE) ([^ ]+): (.*))");

// The children that log are fresh copies of the test program: a forked child would keep the
// logger an earlier test installed for good, as init_in keeps an installed logger. A fresh
// copy runs the test from the top, so the directory it logs to comes down from the parent
// through the environment.
class LogsInFreshChildren {
 public:
  LogsInFreshChildren() : style_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (::getenv(kDirVariable) == nullptr) {
      dir_.emplace();
      ::setenv(kDirVariable, dir_->path().c_str(), 1);
    }
  }
  ~LogsInFreshChildren() {
    GTEST_FLAG_SET(death_test_style, style_);
    if (dir_) ::unsetenv(kDirVariable);
  }
  LogsInFreshChildren(const LogsInFreshChildren&) = delete;
  LogsInFreshChildren& operator=(const LogsInFreshChildren&) = delete;

  // The parent's directory, in the parent and in its children.
  fs::path dir() const { return ::getenv(kDirVariable); }

 private:
  static constexpr const char* kDirVariable = "KIVORA_LOGGER_TEST_DIR";
  std::string style_;
  std::optional<TempDir> dir_;
};

TEST(LoggerTest, DebugAndTraceOnlyFromTargetsStartingWithKivora) {
  Logger logger{host::shell::UniqueFd()};
  struct Case {
    Level level;
    const char* target;
    bool enabled;
  } cases[] = {
      {Level::Error, "brix::window", true}, {Level::Warn, "brix::window", true},   {Level::Info, "", true},
      {Level::Debug, "kivora", true},       {Level::Trace, "kivora::sync", true},  {Level::Debug, "kivoraX", true},
      {Level::Debug, "kivor", false},       {Level::Debug, "brix::window", false}, {Level::Trace, "xkivora", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logger.enabled(c.level, c.target), c.enabled) << c.target;
  }
}

TEST(LoggerTest, InstalledLoggerWritesExactLinesInLocalTimeAndCutsDebug) {
  LogsInFreshChildren children;
  const fs::path dir = children.dir();
  EXPECT_EXIT(
      {
        ::setenv("TZ", "UTC-14", 1);  // fourteen hours ahead of UTC
        init_in(dir / "logs");
        LOG_INFO("kivora", "quit");
        LOG_WARN("brix::window", "lost {} frames", 3);
        LOG_DEBUG("kivora::sync", "never written: the maximum level is Info");
        LOG_ERROR("kivora::config", "save config: {}\nsecond line", "denied");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  time_t written_around = ::time(nullptr);

  auto lines = lines_of(dir / "logs/kivora.log");
  ASSERT_EQ(lines.size(), 4u) << read_file(dir / "logs/kivora.log");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, kLine)) << lines[0];
  EXPECT_EQ(lines[0].substr(23), " INFO  kivora: quit");
  EXPECT_EQ(lines[1].substr(23), " WARN  brix::window: lost 3 frames");
  EXPECT_EQ(lines[2].substr(23), " ERROR kivora::config: save config: denied");
  EXPECT_EQ(lines[3], "second line");
  EXPECT_EQ(read_file(dir / "logs/kivora.log").back(), '\n');
  EXPECT_EQ(read_file(dir / "logs/kivora.log").find('\r'), std::string::npos);

  tm stamp{};
  stamp.tm_year = std::stoi(match[1]) - 1900;
  stamp.tm_mon = std::stoi(match[2]) - 1;
  stamp.tm_mday = std::stoi(match[3]);
  stamp.tm_hour = std::stoi(match[4]);
  stamp.tm_min = std::stoi(match[5]);
  stamp.tm_sec = std::stoi(match[6]);
  time_t as_utc = ::timegm(&stamp) - 14 * 3600;
  EXPECT_LE(std::abs(static_cast<long>(as_utc - written_around)), 5L) << "the stamp is local time";
}

TEST(LoggerTest, PanicsAndUncaughtExceptionsBecomeErrorLines) {
  LogsInFreshChildren children;
  const fs::path dir = children.dir();
  EXPECT_EXIT(
      {
        init_in(dir);
        base::report_panic("worker stopped");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_DEATH(
      {
        init_in(dir);
        base::fatal("must construct App on main thread");
      },
      "");
  EXPECT_DEATH(
      {
        init_in(dir);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "");

  auto lines = lines_of(dir / "kivora.log");
  ASSERT_EQ(lines.size(), 3u) << read_file(dir / "kivora.log");
  const std::regex panic(R"(.{23} ERROR kivora::logging: panic: .+:\d+:\d+: (.*))");
  const char* messages[] = {"worker stopped", "must construct App on main thread", "uncaught exception: boom"};
  for (size_t i = 0; i < 3; ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, panic)) << lines[i];
    EXPECT_EQ(match[1], messages[i]);
  }
}

TEST(OpenLogTest, RotatesOnlyAFileLargerThanTwoMebibytes) {
  TempDir dir;
  write_file(dir / "kivora.log", std::string(2'097'152, 'a'));
  EXPECT_TRUE(open_log(dir.path())->has_file());
  EXPECT_EQ(fs::file_size(dir / "kivora.log"), 2'097'152u);
  EXPECT_FALSE(fs::exists(dir / "kivora.old.log"));

  write_file(dir / "kivora.log", std::string(2'097'153, 'b'));
  write_file(dir / "kivora.old.log", "older");
  auto logger = open_log(dir.path());
  EXPECT_EQ(fs::file_size(dir / "kivora.old.log"), 2'097'153u);
  EXPECT_EQ(fs::file_size(dir / "kivora.log"), 0u);
  log(*logger, Level::Info, "kivora", "fresh");
  EXPECT_EQ(lines_of(dir / "kivora.log").size(), 1u);
}

TEST(OpenLogTest, CreatesTheFolderWithItsParentsAndAppends) {
  TempDir dir;
  fs::path folder = dir / "local/kivora/data/logs";
  log(*open_log(folder), Level::Info, "kivora", "first run");
  log(*open_log(folder), Level::Info, "kivora", "second run");
  auto lines = lines_of(folder / "kivora.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("first run"));
  EXPECT_TRUE(lines[1].ends_with("second run"));
}

TEST(OpenLogTest, AFolderInPlaceOfTheFileGivesALoggerThatWritesNothing) {
  TempDir dir;
  fs::create_directories(dir / "kivora.log");
  auto logger = open_log(dir.path());
  EXPECT_FALSE(logger->has_file());
  log(*logger, Level::Error, "kivora", "dropped");
  logger->flush();
  EXPECT_TRUE(fs::is_directory(dir / "kivora.log"));
  EXPECT_TRUE(fs::is_empty(dir / "kivora.log"));
}

TEST(LoggerTest, LinesFromManyThreadsNeverInterleave) {
  TempDir dir;
  auto logger = open_log(dir.path());
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Long lines make a torn write visible.
      std::string message(2000, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) log(*logger, Level::Info, "kivora::sync", message);
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = lines_of(dir / "kivora.log");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line.substr(0, 80);
    std::string message = match[9];
    ASSERT_EQ(message, std::string(2000, message[0]));
  }
}

}  // namespace
}  // namespace kivora::logging
