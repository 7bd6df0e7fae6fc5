#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/result.h"
#include "base/unique_function.h"
#include "src/service/net/http_client.h"
#include "src/service/net/limiter.h"
#include "src/service/net/net_clients.h"
#include "src/runtime/async.h"

namespace kivora::net {

// The server answered 304: what was fetched before still holds.
struct NotModified {};

template <class T>
struct Fetched {
  T payload;
  // The response's "etag" when it is visible ASCII; only conditional fetches keep it.
  std::optional<std::string> entity_tag;
};

template <class T>
using FetchOutcome = std::variant<NotModified, Fetched<T>>;

struct FetchSpec {
  std::shared_ptr<HttpClient> client;  // the standard or the download client of NetClients
  std::string url;
  std::optional<std::string> entity_tag;  // sent as "if-none-match" by a conditional fetch
  // A conditional fetch turns 304 into NotModified and keeps the response's entity tag; an
  // unconditional one always gives Fetched (a 304 is then a plain error).
  bool conditional = false;
  uint32_t attempts = 1;
  FetchPriority priority;
  // All attempts and the waits between them together, counted from the first attempt's
  // permit: once it passes, the attempt at hand ends and the fetch fails, unrepeated, with the
  // DeadlinePassed "no whole answer within {} s". None: only the client's own time-outs
  // bound it.
  std::optional<std::chrono::milliseconds> deadline;
};

// Consumes the body of one attempt's response, whose status has passed, with
// Response::body or piece by piece with Response::read_some. An error fails the attempt as a
// body step's does.
using BodyReader = base::UniqueFunction<rt::Async<base::Result<void>>(Response& response)>;

// fetch_with_retry (below) for a body that is consumed as it arrives rather than held whole,
// such as an image written to disk: `read` runs within each attempt, while its permit is held,
// and keeps what it makes of the body itself.
rt::Async<base::Result<FetchOutcome<std::monostate>>> fetch_streaming_with_retry(NetClients net,
                                                                                 FetchSpec spec,
                                                                                 BodyReader read);

namespace detail {
using BodyStep = base::UniqueFunction<base::Result<void>(std::string body)>;
rt::Async<base::Result<FetchOutcome<std::monostate>>> fetch_with_retry(NetClients net,
                                                                       FetchSpec spec,
                                                                       BodyStep step);
}  // namespace detail

// One GET, repeated after a failure up to spec.attempts times with waits of 1 s, 2 s, 4 s...
// (a Busy answer's Retry-After stretches a wait up to 60 s); NotFound, Locked and Permanent
// failures are final at once. Each attempt holds a limiter permit from before its request is
// built until `step` has turned the body into the payload (a Result<T>; a Permanent error from
// it is not repeated). The final error carries the context "GET {address}"; a final Locked
// first empties the cached access token.
template <class Step>
auto fetch_with_retry(NetClients net, FetchSpec spec, Step step)
    -> rt::Async<base::Result<FetchOutcome<
        typename std::invoke_result_t<Step&, std::string>::value_type>>> {
  using T = typename std::invoke_result_t<Step&, std::string>::value_type;
  auto payload = std::make_shared<std::optional<T>>();
  detail::BodyStep erased = [step = std::move(step),
                             payload](std::string body) mutable -> base::Result<void> {
    base::Result<T> made = step(std::move(body));
    if (!made.ok()) return std::move(made).error();
    payload->emplace(std::move(made).take());
    return {};
  };
  auto outcome =
      co_await detail::fetch_with_retry(std::move(net), std::move(spec), std::move(erased));
  if (!outcome.ok()) co_return std::move(outcome).error();
  if (std::holds_alternative<NotModified>(*outcome)) {
    FetchOutcome<T> unchanged = NotModified{};
    co_return unchanged;
  }
  Fetched<T> fetched{std::move(**payload),
                     std::move(std::get<Fetched<std::monostate>>(*outcome).entity_tag)};
  FetchOutcome<T> result = std::move(fetched);
  co_return result;
}

}  // namespace kivora::net
