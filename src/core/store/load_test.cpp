#include "src/core/store/load.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/fresh_process.h"
#include "host/shell/testing/recording_logger.h"
#include "host/shell/testing/scoped_env.h"
#include "lib/json/json.h"
#include "src/core/store/save_lock.h"

namespace kivora::store {
namespace {

namespace fs = std::filesystem;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using host::shell::testing::expect_in_fresh_process;
using host::shell::testing::RecordingLogger;
using host::shell::testing::set_user_folders;

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override { logger_.take_lines(); }

  // The warning and the note of the copy.
  std::vector<std::string> invalid_lines(const std::string& error) {
    return {"WARN kivora::store: " + file_.string() + " is invalid, starting empty: " + error,
            "INFO kivora::store: kept a copy of the invalid " + file_.string() + " as " + invalid_.string()};
  }

  TempDir dir_;
  fs::path file_ = dir_ / "state.json";
  fs::path invalid_ = dir_ / "state.json.invalid";
  RecordingLogger& logger_ = RecordingLogger::installed();
};

TEST_F(LoadTest, AMissingOrUnreadableFileGivesTheEmptyStateSilently) {
  EXPECT_EQ(load_file(file_), State{});
  fs::create_directory(file_);
  EXPECT_EQ(load_file(file_), State{});
  EXPECT_TRUE(logger_.take_lines().empty());
  EXPECT_FALSE(fs::exists(invalid_));
}

TEST_F(LoadTest, AnInvalidFileIsLoggedAndCopiedAside) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"files":{"u":{"file":"a"}}})", "missing field `downloaded_at` at line 1 column 26"},
  };
  for (const Case& c : cases) {
    fs::remove(invalid_);
    write_file(file_, c.bytes);
    EXPECT_EQ(load_file(file_), State{});
    EXPECT_EQ(logger_.take_lines(), invalid_lines(c.error));
    EXPECT_EQ(read_file(invalid_), c.bytes);
    EXPECT_EQ(read_file(file_), c.bytes) << "the file stays until the first save";
  }
}

TEST_F(LoadTest, AnEmptyFileIsLoggedButNotCopied) {
  write_file(file_, "");
  EXPECT_EQ(load_file(file_), State{});
  EXPECT_EQ(logger_.take_lines(), std::vector<std::string>{"WARN kivora::store: " + file_.string() +
                                                           " is invalid, starting empty: EOF while parsing a value at "
                                                           "line 1 column 0"});
  EXPECT_FALSE(fs::exists(invalid_));
}

TEST_F(LoadTest, EachDistinctInvalidFileIsCopiedOnce) {
  const std::string first_error = "expected ident at line 1 column 2";
  const std::string second_error = "expected value at line 1 column 1";
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } loads[] = {
      {"first", invalid_lines(first_error)},
      {"first", {invalid_lines(first_error)[0]}},  // already kept
      {"second", invalid_lines(second_error)},     // the newer data replaces the copy
  };
  for (const auto& load : loads) {
    write_file(file_, load.bytes);
    load_file(file_);
    EXPECT_EQ(logger_.take_lines(), load.lines);
    EXPECT_EQ(read_file(invalid_), load.bytes);
  }
}

TEST_F(LoadTest, AValidFileIsCleanedUpAfterLoading) {
  write_file(file_, R"({"channels":{"k":{"url":"u","feed":{}}},"etags":{"u":"t"},"current":"x"})");
  State state = load_file(file_);
  EXPECT_TRUE(state.channels.empty());
  EXPECT_TRUE(state.etags.empty());
  EXPECT_EQ(state.current, "x");
  EXPECT_EQ(state.generation, 0u);
  EXPECT_TRUE(logger_.take_lines().empty());
}

TEST(StoreTest, LoadsAndSavesStateJsonInTheDataFolder) {
  expect_in_fresh_process([]() -> std::string {
    TempDir root;
    set_user_folders(root.path());
    const fs::path file = root / "local/kivora/data/state.json";
    State state = load();
    if (state != State{}) return "not the empty state";
    if (fs::exists(root / "local")) return "the load created a folder";

    state.current = "a";
    persist(state);
    save(StateSnapshot{"older", 1});
    if (read_file(file) != json::json_write_compact(state)) return "wrong file: " + read_file(file);
    if (load().current != "a") return "not read back";
    return "";
  });
}

}  // namespace
}  // namespace kivora::store
