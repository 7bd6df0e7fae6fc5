#include "src/service/telemetry/flush.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/log_level.h"
#include "base/testing/temp_dir.h"
#include "host/shell/testing/recording_logger.h"
#include "lib/json/json.h"
#include "src/runtime/runtime.h"
#include "src/service/net/net_clients.h"
#include "src/service/telemetry/build_report.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::telemetry {
namespace {

namespace fs = std::filesystem;

class FlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_ = &host::shell::testing::RecordingLogger::installed();
    logger_->take_lines();
    service_ = demo::DemoService::start().take();
    runtime_ = rt::Runtime::create().take();
    save_lock_ = std::make_shared<store::SaveLock>(folder_ / "state.json");
    shared_.state = std::make_shared<base::Locked<State>>();
    shared_.client = net::http_client_new();
    shared_.busy = std::make_shared<std::atomic<bool>>(false);
    shared_.save_lock = save_lock_;
    config_.site_url = service_->url();
  }

  void TearDown() override { runtime_->shutdown(); }

  void flush() { ASSERT_TRUE(runtime_->handle().block_on(telemetry_flush(shared_, config_, false, true)).ok()); }

  // The state; the flush is not running while a test reads it.
  State& state() { return *shared_.state->lock(); }

  std::string saved_state() { return base::testing::read_file(folder_ / "state.json"); }

  // The flush lines are debug lines.
  base::testing::ScopedLogLevel debug_lines_{base::log::Level::Debug};
  std::unique_ptr<demo::DemoService> service_;
  std::unique_ptr<rt::Runtime> runtime_;
  base::testing::TempDir folder_;
  std::shared_ptr<store::SaveLock> save_lock_;
  TelemetryShared shared_;
  Config config_;
  host::shell::testing::RecordingLogger* logger_ = nullptr;
};

TEST_F(FlushTest, AnAcceptedReportIsRecordedSubtractedAndSaved) {
  state().telemetry.rotations = 7;
  state().telemetry.source_clicks["world"] = 3;
  flush();

  auto sent = service_->requests_to("/api/telemetry");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  EXPECT_FALSE(sent[0].header("authorization").has_value());
  EXPECT_EQ(sent[0].header("user-agent"), "kivora-windows/0.1.10");
  auto report = json::json_parse_value(sent[0].body).take();
  EXPECT_EQ(report.find("presence")->as_bool(), true);
  EXPECT_EQ(report.find("launched_at_login")->as_bool(), true);
  EXPECT_EQ(report.find("deltas")->find("rotations")->as_number().u, 7u);
  EXPECT_EQ(report.as_object()[0].key, "schema");
  EXPECT_EQ(report.as_object()[20].key, "deltas");

  const std::string today = utc_day(json::UtcTime::now());
  const TelemetryState& telemetry = state().telemetry;
  EXPECT_EQ(telemetry.first_seen_day, today);
  EXPECT_EQ(telemetry.last_presence_day, today);
  ASSERT_TRUE(telemetry.last_flush_at.has_value());
  EXPECT_EQ(telemetry.rotations, 0u);
  EXPECT_TRUE(telemetry.source_clicks.empty());
  EXPECT_FALSE(shared_.busy->load());
  EXPECT_NE(saved_state().find(R"("last_presence_day":")" + today + "\""), std::string::npos);

  // Same day, nothing done since: no second report.
  flush();
  EXPECT_EQ(service_->requests_to("/api/telemetry").size(), 1u);
}

TEST_F(FlushTest, ARefusedReportChangesNothingAndIsOfferedAgain) {
  state().telemetry.rotations = 2;
  service_->queue_answer("POST", "/api/telemetry", {500, ""});
  flush();
  EXPECT_TRUE(state().telemetry.last_presence_day.empty());
  EXPECT_EQ(state().telemetry.rotations, 2u);
  EXPECT_FALSE(fs::exists(folder_ / "state.json"));
  EXPECT_EQ(logger_->take_lines(), std::vector<std::string>{"DEBUG kivora::telemetry: telemetry skipped: HTTP 500"});

  flush();
  EXPECT_EQ(service_->telemetry_reports().size(), 1u);
  EXPECT_FALSE(state().telemetry.last_presence_day.empty());
}

TEST_F(FlushTest, NoServiceIsASkippedReport) {
  config_.site_url = "http://127.0.0.1:1";
  flush();
  auto lines = logger_->take_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("DEBUG kivora::telemetry: telemetry skipped: ")) << lines[0];
  EXPECT_TRUE(state().telemetry.last_presence_day.empty());
}

TEST_F(FlushTest, OffOrAlreadyRunningSendsNothing) {
  config_.send_telemetry = false;
  flush();
  EXPECT_TRUE(state().telemetry.first_seen_day.empty());
  config_.send_telemetry = true;
  shared_.busy->store(true);
  flush();
  EXPECT_TRUE(shared_.busy->load());
  EXPECT_TRUE(service_->requests().empty());
}

}  // namespace
}  // namespace kivora::telemetry
