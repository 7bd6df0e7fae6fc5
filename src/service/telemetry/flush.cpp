#include "src/service/telemetry/flush.h"

#include "base/log.h"
#include "lib/json/json.h"
#include "src/runtime/blocking.h"
#include "src/service/telemetry/build_report.h"
#include "src/service/telemetry/display_profile.h"
#include "src/service/telemetry/endpoint.h"
#include "src/service/telemetry/log_target.h"

namespace kivora::telemetry {

namespace {

// Clears the busy flag however the flush ends, an abort included.
class BusyGuard {
 public:
  explicit BusyGuard(std::shared_ptr<std::atomic<bool>> busy) : busy_(std::move(busy)) {}
  ~BusyGuard() { busy_->store(false); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  std::shared_ptr<std::atomic<bool>> busy_;
};

// Posts the report; true when the service accepted it.
rt::Async<bool> send_report(std::shared_ptr<net::HttpClient> client, std::string endpoint, std::string body) {
  net::Request request;
  request.method = "POST";
  request.url = std::move(endpoint);
  request.headers.set("content-type", "application/json");
  request.body = std::move(body);
  auto sent = co_await client->send(std::move(request));
  if (!sent.ok()) {
    LOG_DEBUG(kLogTarget, "telemetry skipped: {}", sent.error().to_string());
    co_return false;
  }
  if (sent->status() < 200 || sent->status() > 299) {
    LOG_DEBUG(kLogTarget, "telemetry skipped: HTTP {}", sent->status());
    co_return false;
  }
  co_return true;
}

}  // namespace

rt::Async<void> telemetry_flush(TelemetryShared shared, Config config, bool autostart, bool launched_at_login) {
  if (!config.send_telemetry || shared.busy->exchange(true)) co_return;
  BusyGuard guard(shared.busy);

  const json::UtcTime now = json::UtcTime::now();
  const std::string today = utc_day(now);
  auto display = co_await rt::spawn_blocking([] { return display_profile(); });
  if (!display.ok()) co_return;

  std::optional<TelemetryReport> report;
  {
    auto state = shared.state->lock();
    report = build_report(config, *state, today, now, *display, autostart, launched_at_login);
  }
  if (!report) co_return;

  const bool accepted =
      co_await send_report(shared.client, telemetry_endpoint(config.site_url), json::json_write_compact(*report));
  if (!accepted) co_return;

  StateSnapshot snapshot;
  {
    auto state = shared.state->lock();
    TelemetryState& telemetry = state->telemetry;
    if (report->presence) telemetry.last_presence_day = today;
    telemetry.last_flush_at = now;
    subtract_sent(telemetry, report->deltas);
    snapshot = store::serialize_state(*state);
  }
  // A named job: g++ 12 mishandles a capturing lambda made inside the co_await expression.
  auto save = [save_lock = shared.save_lock, snapshot = std::move(snapshot)]() mutable {
    save_lock->save(std::move(snapshot));
  };
  (void)co_await rt::spawn_blocking(std::move(save));
}

}  // namespace kivora::telemetry
