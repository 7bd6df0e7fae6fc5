#include "src/core/store/save_lock.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/testing/temp_dir.h"
#include "host/shell/testing/recording_logger.h"

namespace kivora::store {
namespace {

namespace fs = std::filesystem;
using base::testing::read_file;
using base::testing::TempDir;
using host::shell::testing::RecordingLogger;

StateSnapshot snapshot(uint64_t generation) { return {"snapshot " + std::to_string(generation), generation}; }

class SaveLockTest : public ::testing::Test {
 protected:
  void SetUp() override { logger_.take_lines(); }

  TempDir dir_;
  fs::path file_ = dir_ / "data/state.json";
  SaveLock lock_{file_};
  RecordingLogger& logger_ = RecordingLogger::installed();
};

TEST_F(SaveLockTest, NothingIsWrittenBeforeTheFirstSave) {
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(lock_.last_written(), 0u);
}

TEST_F(SaveLockTest, AnOlderSnapshotNeverReplacesANewerOne) {
  struct Step {
    StateSnapshot snapshot;
    std::string file_after;
    uint64_t last_after;
  };
  const Step steps[] = {
      {snapshot(1), "snapshot 1", 1},                                  // the folder is created with the first write
      {snapshot(3), "snapshot 3", 3}, {snapshot(2), "snapshot 3", 3},  // arrived late: dropped
      {snapshot(3), "snapshot 3", 3},                                  // the same number twice: dropped
      {{"", 4}, "snapshot 3", 3},                                      // empty bytes: dropped, the number stays
      {snapshot(4), "snapshot 4", 4},
  };
  for (const Step& step : steps) {
    lock_.save(step.snapshot);
    EXPECT_EQ(read_file(file_), step.file_after) << "after snapshot " << step.snapshot.generation;
    EXPECT_EQ(lock_.last_written(), step.last_after);
  }
  EXPECT_TRUE(logger_.take_lines().empty());
}

TEST_F(SaveLockTest, AFailedWriteLeavesTheNumberSoAnOlderSnapshotIsStillWritten) {
  lock_.save(snapshot(2));
  // A folder in the way of the rename.
  fs::rename(file_, dir_ / "data/kept");
  fs::create_directories(file_ / "inside");

  lock_.save(snapshot(4));
  EXPECT_EQ(lock_.last_written(), 2u);
  EXPECT_EQ(logger_.take_lines(),
            std::vector<std::string>{"ERROR kivora::store: save state: rename to " + file_.string() + ": " +
                                     base::Error::from_errno(EISDIR).to_string()});

  fs::remove_all(file_);
  lock_.save(snapshot(3));
  EXPECT_EQ(read_file(file_), "snapshot 3");
  EXPECT_EQ(lock_.last_written(), 3u);
}

TEST_F(SaveLockTest, ConcurrentSavesLeaveTheNewestSnapshot) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread saves every kThreads-th number, newest first, so that most arrive late.
      for (int i = kPerThread - 1; i >= 0; --i) lock_.save(snapshot(1 + t + i * kThreads));
    });
  }
  for (auto& thread : threads) thread.join();
  const uint64_t newest = kThreads * kPerThread;
  EXPECT_EQ(lock_.last_written(), newest);
  EXPECT_EQ(read_file(file_), "snapshot " + std::to_string(newest));
}

}  // namespace
}  // namespace kivora::store
