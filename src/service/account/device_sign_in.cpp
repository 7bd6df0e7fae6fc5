#include "src/service/account/device_sign_in.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/log.h"
#include "src/service/account/answer.h"
#include "src/service/account/device_name.h"
#include "src/service/account/fetch_me.h"
#include "src/service/account/log_target.h"
#include "src/service/account/service_address.h"
#include "src/service/account/wire_records.h"
#include "lib/json/writer.h"
#include "src/desktop/platform/shell_open.h"
#include "src/runtime/clock.h"

namespace kivora::account {

void SignInHost::open_page(std::string_view address) { platform::shell_open(address); }

namespace {

using namespace std::chrono_literals;

// Poll errors in a row that are retried; the next one ends the sign-in.
constexpr int kRetriedPollErrors = 5;
constexpr std::chrono::seconds kSlowDownStep = 5s;
// Longer waits than this (ten years) are taken as this, so that no clock arithmetic overflows.
constexpr uint64_t kLongestWaitSecs = 10ull * 365 * 24 * 3600;

std::chrono::seconds capped_seconds(uint64_t seconds) {
  return std::chrono::seconds(static_cast<int64_t>(std::min(seconds, kLongestWaitSecs)));
}

std::string one_member_object(std::string_view key, std::string_view value) {
  json::Writer writer;
  writer.begin_object();
  writer.key(key);
  writer.string(value);
  writer.end_object();
  return std::move(writer).take();
}

// A sign-in request and its answer; answer errors carry the context "device sign-in", a
// request that got no answer keeps the HTTP client's error alone.
template <class T>
rt::Async<base::Result<T>> post(const AccountClient& account, std::string_view path, std::string body) {
  auto sent = co_await account.http().send(account_request(account, "POST", path, std::nullopt, std::move(body)));
  if (!sent.ok()) co_return std::move(sent).error();
  auto answer = co_await read_answer<T>(std::move(sent).take());
  if (!answer.ok()) co_return std::move(answer).error().context("device sign-in");
  co_return answer;
}

struct Outcome {
  SignInStatus status = SignInStatus::Idle;
  std::optional<base::Error> error;  // why it failed
};

Outcome failed(base::Error error) { return {SignInStatus::Failed, std::move(error)}; }

// The member allowed the device: the account client takes the session, the access token, the
// tier slugs and a first status, then reads the whole account.
rt::Async<void> take_session(std::shared_ptr<AccountClient> account, PollResponse answer) {
  account->start_session(std::move(*answer.session_token));
  std::optional<AccessToken> access;
  if (answer.access_token) access = AccessToken{std::move(*answer.access_token), answer.access_expires_at.value_or(0)};
  co_await account->set_access_token(std::move(access));
  account->confirm_tiers(answer.tiers);
  Status status;
  status.email = std::move(answer.email);
  status.tiers = std::move(answer.tiers);
  account->set_status(std::move(status));
  // The account read fills in the tier's name, the membership's end and the points; until
  // it succeeds the settings show what the poll said.
  (void)co_await fetch_me(account);
}

rt::Async<Outcome> sign_in(std::shared_ptr<AccountClient> account, SignInHost& host) {
  auto started = co_await post<StartResponse>(*account, "/api/device/start", one_member_object("name", device_name()));
  if (!started.ok()) co_return failed(std::move(started).error());

  host.show_user_code(started->user_code);
  if (is_web_address(started->verification_uri_complete)) {
    host.open_page(started->verification_uri_complete);
  } else {
    LOG_WARN(kSignInLogTarget, "sign in: the sign-in page is not a web address and was not opened");
  }

  const rt::Instant deadline = rt::now() + capped_seconds(started->expires_in);
  std::chrono::seconds interval = capped_seconds(started->interval);
  const std::string poll_body = one_member_object("device_code", started->device_code);
  int errors = 0;
  while (rt::now() < deadline) {
    co_await rt::sleep(interval);
    auto polled = co_await post<PollResponse>(*account, "/api/device/poll", poll_body);
    if (!polled.ok()) {
      if (errors >= kRetriedPollErrors) co_return failed(std::move(polled).error());
      ++errors;
      LOG_WARN(kSignInLogTarget, "sign in poll: {}", polled.error().to_string());
      continue;
    }
    const std::string& status = polled->status;
    if (status == "pending") {
      errors = 0;
    } else if (status == "slow_down") {
      interval += kSlowDownStep;
    } else if (status != "ok") {
      co_return Outcome{SignInStatus::NotApproved, std::nullopt};
    } else if (!polled->session_token || polled->session_token->empty()) {
      // Approved without a session there is nothing to be signed in with.
      co_return failed(base::Error("the service approved the device without a session token").context("device sign-in"));
    } else {
      co_await take_session(account, std::move(polled).take());
      host.account_changed();
      co_return Outcome{};
    }
  }
  co_return Outcome{SignInStatus::NotApproved, std::nullopt};
}

}  // namespace

rt::Async<void> device_sign_in(std::shared_ptr<AccountClient> account, std::shared_ptr<SignInHost> host) {
  Outcome outcome = co_await sign_in(std::move(account), *host);
  if (outcome.error) LOG_WARN(kSignInLogTarget, "sign in: {}", outcome.error->to_string());
  host->finished(outcome.status);
}

}  // namespace kivora::account
