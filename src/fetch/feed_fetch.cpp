#include "src/fetch/feed_fetch.h"

#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "src/json/json.h"
#include "src/net/errors.h"
#include "src/net/redact_url.h"
#include "src/sync/feed_format.h"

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

// What the body of a feed that the user added holds, as the payload of a fetch.
base::Result<FetchOutcome<ChannelFeed>> added_channel(Fetched<std::string> fetched,
                                                      const std::string& url,
                                                      std::string_view source_id) {
  auto detected = sync::detect_feed_format(fetched.payload, url, source_id, false);
  if (!detected.ok()) return std::move(detected).error();
  if (std::holds_alternative<sync::FeedBundle>(*detected)) {
    return base::Error(fmt::format("expected channel or RSS feed at {}, got bundle", redact_url(url)));
  }
  ChannelFeed& channel = std::get<sync::FeedChannel>(*detected).channel;
  return FetchOutcome<ChannelFeed>(Fetched<ChannelFeed>{std::move(channel), std::move(fetched.entity_tag)});
}

rt::Async<AddressedFetch<ChannelFeed>> fetch_added_channel(NetClients net, std::string url,
                                                           std::optional<std::string> entity_tag,
                                                           std::string source_id) {
  auto body = co_await fetch_body(std::move(net), url, std::move(entity_tag));
  if (!body.ok()) co_return AddressedFetch<ChannelFeed>{std::move(url), std::move(body).error()};
  if (std::holds_alternative<NotModified>(*body)) {
    co_return AddressedFetch<ChannelFeed>{std::move(url), FetchOutcome<ChannelFeed>(NotModified{})};
  }
  auto outcome = added_channel(std::get<Fetched<std::string>>(std::move(*body)), url, source_id);
  co_return AddressedFetch<ChannelFeed>{std::move(url), std::move(outcome)};
}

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
                                                     std::optional<std::string> entity_tag,
                                                     std::optional<std::string> source_id) {
  if (!source_id) {
    return fetch_document<ChannelFeed>(std::move(net), std::move(url), std::move(entity_tag));
  }
  return fetch_added_channel(std::move(net), std::move(url), std::move(entity_tag),
                             std::move(*source_id));
}

}  // namespace kivora::net
