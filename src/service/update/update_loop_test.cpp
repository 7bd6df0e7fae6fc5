#include "src/service/update/update_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "host/shell/testing/eventually.h"
#include "host/shell/testing/recording_logger.h"
#include "src/runtime/clock.h"
#include "src/runtime/runtime.h"

namespace kivora::update {
namespace {

using namespace std::chrono_literals;

// A framework that offers what the test says and counts what it is asked.
class ScriptedUpdater : public UpdateManager {
 public:
  base::Result<std::optional<UpdateDescription>> check_for_updates() override {
    ++checks;
    if (check_error) return base::Error(*check_error);
    return offer;
  }
  base::Result<void> download_updates(const UpdateDescription&, ProgressSender progress) override {
    for (uint32_t value : progress_values) progress.send(value);
    if (download_error) return base::Error(*download_error);
    return {};
  }
  base::Result<void> apply_updates_on_exit(const UpdateDescription& update, bool silent, bool restart,
                                           std::vector<std::string> arguments) override {
    applied.push_back(update.version);
    EXPECT_TRUE(silent);
    EXPECT_TRUE(restart);
    EXPECT_EQ(arguments, std::vector<std::string>{"--autostart"});
    if (apply_error) return base::Error(*apply_error);
    return {};
  }
  std::optional<UpdateDescription> pending_restart() override { return std::nullopt; }

  std::atomic<int> checks = 0;
  std::optional<UpdateDescription> offer;
  std::optional<std::string> check_error;
  std::optional<std::string> download_error;
  std::optional<std::string> apply_error;
  std::vector<uint32_t> progress_values;
  std::vector<std::string> applied;
};

class RecordingUi : public UpdateUi {
 public:
  void post_update_status(const UpdateStatus& status) override {
    std::lock_guard lock(mutex);
    statuses.push_back(status);
  }
  void post_update_ready() override { ++ready; }
  bool post_quit() override {
    ++quits;
    return true;
  }

  std::mutex mutex;
  std::vector<UpdateStatus> statuses;
  std::atomic<int> ready = 0;
  std::atomic<int> quits = 0;
};

const UpdateDescription kUpdate{"0.2.0", "https://kivora.example/kivora-0.2.0.tar", std::string(64, 'a')};

class UpdateLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<rt::ManualClock>();
    clock_->set_auto_advance(true);
    runtime_ = rt::Runtime::create({clock_}).take();
    updater_ = std::make_shared<ScriptedUpdater>();
    shared_ = init_with(updater_, false);
  }
  void TearDown() override { runtime_->shutdown(); }

  // Runs the loop until `done` holds, then stops it.
  template <class Done>
  void run_loop_until(Done done) {
    auto loop = runtime_->handle().spawn(update_loop(shared_, ui_));
    const bool reached = host::shell::testing::eventually(done);
    loop.abort();
    (void)runtime_->handle().block_on(loop.join());
    EXPECT_TRUE(reached);
  }

  std::shared_ptr<rt::ManualClock> clock_;
  std::unique_ptr<rt::Runtime> runtime_;
  std::shared_ptr<ScriptedUpdater> updater_;
  std::shared_ptr<UpdateShared> shared_;
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
};

TEST_F(UpdateLoopTest, WithoutAnUpdaterTheLoopEndsAtOnce) {
  auto shared = init_with(nullptr, false);
  EXPECT_TRUE(runtime_->handle().block_on(update_loop(shared, ui_)).ok());
  EXPECT_EQ(update_status(*shared).kind, UpdateStatusKind::NotInstalled);
  EXPECT_TRUE(clock_->sleeps().empty());
}

TEST_F(UpdateLoopTest, ChecksAMinuteAfterStartThenEverySixHours) {
  run_loop_until([&] { return updater_->checks >= 3; });
  const std::vector<rt::Duration> sleeps = clock_->sleeps();
  ASSERT_GE(sleeps.size(), 3u);
  EXPECT_EQ(sleeps[0], 60s);
  EXPECT_EQ(sleeps[1], 21600s);
  EXPECT_EQ(sleeps[2], 21600s);
  EXPECT_EQ(update_status(*shared_), (UpdateStatus{"", 0, UpdateStatusKind::UpToDate}));
}

TEST_F(UpdateLoopTest, ARequestEndsTheWaitAndOneRequestKeepsOneMoreCheck) {
  clock_->set_auto_advance(false);
  request_update_check(*shared_);
  request_update_check(*shared_);
  run_loop_until([&] { return updater_->checks == 1 && clock_->sleeping() == 1; });
  EXPECT_EQ(updater_->checks, 1);
}

TEST_F(UpdateLoopTest, AReadyUpdateIsAnnouncedOnceAndStopsFurtherChecks) {
  updater_->offer = kUpdate;
  updater_->progress_values = {1, 3, 4, 6, 9, 12};
  run_loop_until([&] { return clock_->sleeps().size() >= 4; });
  EXPECT_EQ(updater_->checks, 1);
  EXPECT_EQ(ui_->ready, 1);
  EXPECT_TRUE(is_update_pending(*shared_));
  std::vector<UpdateStatus> expected = {{"", 0, UpdateStatusKind::Checking},
                                        {"0.2.0", 0, UpdateStatusKind::Downloading},
                                        {"0.2.0", 6, UpdateStatusKind::Downloading},
                                        {"0.2.0", 12, UpdateStatusKind::Downloading},
                                        {"0.2.0", 100, UpdateStatusKind::Ready}};
  EXPECT_EQ(ui_->statuses, expected);
}

TEST_F(UpdateLoopTest, TheVersionThatFailedBeforeIsReadyButNotAnnounced) {
  updater_->offer = kUpdate;
  shared_->failed_version = "0.2.0";
  run_loop_until([&] { return clock_->sleeps().size() >= 2; });
  EXPECT_EQ(update_status(*shared_).kind, UpdateStatusKind::Ready);
  EXPECT_EQ(ui_->ready, 0);
}

TEST_F(UpdateLoopTest, FailedChecksAndDownloadsAreLoggedAndShown) {
  auto& logger = host::shell::testing::RecordingLogger::installed();
  logger.take_lines();
  updater_->check_error = "feed unreachable";
  EXPECT_FALSE(run_update_thread(*shared_, *updater_, *ui_));
  EXPECT_EQ(update_status(*shared_), (UpdateStatus{"", 0, UpdateStatusKind::Failed}));

  updater_->check_error.reset();
  updater_->offer = kUpdate;
  updater_->download_error = "SHA-256 mismatch";
  EXPECT_FALSE(run_update_thread(*shared_, *updater_, *ui_));
  EXPECT_FALSE(is_update_pending(*shared_));
  EXPECT_EQ(update_status(*shared_).kind, UpdateStatusKind::Failed);
  EXPECT_EQ(logger.take_lines(), (std::vector<std::string>{"WARN kivora::update: update check: feed unreachable",
                                                           "INFO kivora::update: downloading update 0.2.0",
                                                           "WARN kivora::update: download update 0.2.0: SHA-256 mismatch"}));
}

TEST_F(UpdateLoopTest, ApplyingQuitsOrShowsTheFailureAndKeepsTheUpdatePending) {
  apply_and_restart(*shared_, *ui_);  // nothing pending
  EXPECT_TRUE(updater_->applied.empty());

  updater_->offer = kUpdate;
  ASSERT_TRUE(run_update_thread(*shared_, *updater_, *ui_));
  on_update_ready(*shared_, *ui_, true);  // the settings window is open
  EXPECT_TRUE(updater_->applied.empty());

  updater_->apply_error = "helper missing";
  install_update_now(*shared_, *ui_);
  EXPECT_EQ(update_status(*shared_).kind, UpdateStatusKind::Failed);
  EXPECT_TRUE(is_update_pending(*shared_));
  EXPECT_EQ(ui_->quits, 0);

  updater_->apply_error.reset();
  on_update_ready(*shared_, *ui_, false);
  EXPECT_EQ(updater_->applied, (std::vector<std::string>{"0.2.0", "0.2.0"}));
  EXPECT_EQ(ui_->quits, 1);
}

}  // namespace
}  // namespace kivora::update
