#include "src/feeds/fetch/feed_fetch.h"

#include <utility>

#include "lib/json/json.h"
#include "src/service/net/errors.h"

namespace kivora::net {

namespace {

constexpr uint32_t kFeedAttempts = 3;

FetchSpec feed_spec(const NetClients& net, std::string url, std::optional<std::string> entity_tag) {
  FetchSpec spec;
  spec.client = net.client;
  spec.url = std::move(url);
  spec.entity_tag = std::move(entity_tag);
  spec.conditional = true;
  spec.attempts = kFeedAttempts;
  return spec;
}

// The document reader as a body step: a body it refuses is not worth another attempt.
template <class T>
base::Result<T> read_document(std::string body) {
  auto read = json::json_read_document<T>(body);
  if (!read.ok()) return permanent_error("invalid JSON: " + read.error().to_string());
  return read;
}

template <class T>
rt::Async<AddressedFetch<T>> fetch_document(NetClients net, std::string url,
                                            std::optional<std::string> entity_tag) {
  FetchSpec spec = feed_spec(net, url, std::move(entity_tag));
  auto outcome = co_await fetch_with_retry(std::move(net), std::move(spec), &read_document<T>);
  co_return AddressedFetch<T>{std::move(url), std::move(outcome)};
}

base::Result<std::string> keep_body(std::string body) { return body; }

}  // namespace

rt::Async<base::Result<FetchOutcome<std::string>>> fetch_body(
    NetClients net, std::string url, std::optional<std::string> entity_tag) {
  FetchSpec spec = feed_spec(net, std::move(url), std::move(entity_tag));
  return fetch_with_retry(std::move(net), std::move(spec), &keep_body);
}

rt::Async<AddressedFetch<ThumbFeedWireIn>> fetch_bundle(NetClients net, std::string url,
                                                        std::optional<std::string> entity_tag) {
  return fetch_document<ThumbFeedWireIn>(std::move(net), std::move(url), std::move(entity_tag));
}

rt::Async<AddressedFetch<ChannelFeed>> fetch_channel(NetClients net, std::string url,
                                                     std::optional<std::string> entity_tag) {
  return fetch_document<ChannelFeed>(std::move(net), std::move(url), std::move(entity_tag));
}

}  // namespace kivora::net
