#include "src/service/net/fetch.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/log.h"
#include "src/service/net/check_status.h"
#include "src/service/net/errors.h"
#include "src/service/net/redact_url.h"
#include "src/runtime/clock.h"

namespace kivora::net::detail {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "kivora::net";

using AttemptResult = base::Result<FetchOutcome<std::monostate>>;

base::Error deadline_passed(std::chrono::milliseconds deadline) {
  return deadline_error(
      fmt::format("no whole answer within {:g} s", std::chrono::duration<double>(deadline).count()));
}

// The request and its answer, once the permit is held; the transfer ends by `ends` at the latest.
rt::Async<AttemptResult> exchange(const NetClients& net, const FetchSpec& spec, BodyReader& read,
                                  std::optional<rt::Instant> ends) {
  Request request;
  request.url = spec.url;
  if (net.account) {
    auto authorized = co_await net.account->authorize(std::move(request));
    if (!authorized.ok()) co_return std::move(authorized).error();
    request = std::move(authorized).take();
  }
  if (spec.conditional && spec.entity_tag) request.headers.set("if-none-match", *spec.entity_tag);

  if (ends) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*ends - rt::now());
    request.timeout = std::max(left, std::chrono::milliseconds(1));
  }
  auto sent = co_await spec.client->send(std::move(request));
  if (!sent.ok()) co_return std::move(sent).error();
  Response response = std::move(sent).take();
  if (spec.conditional && response.status() == 304) {
    FetchOutcome<std::monostate> unchanged = NotModified{};
    co_return unchanged;
  }
  auto checked = check_status(response.head());
  if (!checked.ok()) co_return std::move(checked).error();
  std::optional<std::string> entity_tag;
  if (spec.conditional) entity_tag = visible_header_value(response.head().headers.get("etag"));

  auto consumed = co_await read(response);
  if (!consumed.ok()) co_return std::move(consumed).error();
  Fetched<std::monostate> fetched{{}, std::move(entity_tag)};
  FetchOutcome<std::monostate> result = std::move(fetched);
  co_return result;
}

// One attempt; the permit goes back when it ends, however it ends. With a deadline, the first
// attempt's permit sets `ends`, which bounds every attempt's transfer.
rt::Async<AttemptResult> attempt(const NetClients& net, const FetchSpec& spec, BodyReader& read,
                                 std::optional<rt::Instant>& ends) {
  Permit permit = co_await net.limiter->acquire(spec.priority);
  if (spec.deadline && !ends) ends = rt::now() + *spec.deadline;
  auto exchanged = exchange(net, spec, read, ends);
  co_return co_await std::move(exchanged);
}

rt::Async<base::Result<void>> read_whole_body(Response& response, BodyStep& step) {
  auto body = co_await response.body();
  if (!body.ok()) co_return std::move(body).error();
  co_return step(std::move(body).take());
}

bool worth_repeating(const base::Error& error) {
  return !error.kind<NotFound>() && !error.kind<Locked>() && !error.kind<Permanent>() &&
         !error.kind<DeadlinePassed>();
}

}  // namespace

rt::Async<base::Result<FetchOutcome<std::monostate>>> fetch_with_retry(NetClients net,
                                                                       FetchSpec spec,
                                                                       BodyStep step) {
  // The step lives in the reader, which outlives every attempt that reads with it.
  BodyReader read = [step = std::move(step)](Response& response) mutable {
    return read_whole_body(response, step);
  };
  return fetch_streaming_with_retry(std::move(net), std::move(spec), std::move(read));
}

}  // namespace kivora::net::detail

namespace kivora::net {

rt::Async<base::Result<FetchOutcome<std::monostate>>> fetch_streaming_with_retry(NetClients net,
                                                                                 FetchSpec spec,
                                                                                 BodyReader read) {
  using namespace detail;
  const uint32_t attempts = std::max<uint32_t>(spec.attempts, 1);
  std::chrono::seconds delay = 1s;
  std::optional<rt::Instant> ends;
  for (uint32_t number = 1;; ++number) {
    auto result = co_await attempt(net, spec, read, ends);
    if (result.ok()) co_return result;
    base::Error error = std::move(result).error();
    // Whatever ended the last attempt, the time for all of them is over.
    if (ends && rt::now() >= *ends) error = deadline_passed(*spec.deadline);

    if (number >= attempts || !worth_repeating(error)) {
      if (error.kind<Locked>() && net.account) co_await net.account->forget_access_token();
      co_return std::move(error).context("GET " + redact_url(spec.url));
    }

    std::chrono::seconds wait = delay;
    if (const Busy* busy = error.kind<Busy>(); busy && busy->after) {
      const auto hint = std::chrono::seconds(std::min<uint64_t>(*busy->after, 60));
      wait = std::max(delay, hint);
    }
    if (ends && rt::now() + wait >= *ends) {
      co_return deadline_passed(*spec.deadline).context("GET " + redact_url(spec.url));
    }
    LOG_DEBUG(kLogTarget, "attempt {} failed, retrying in {}s: {}", number, wait.count(),
              error.to_string());
    co_await rt::sleep(wait);
    delay *= 2;
  }
}

}  // namespace kivora::net
