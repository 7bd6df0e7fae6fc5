#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/feed/thumb_feed.h"
#include "src/service/net/fetch.h"
#include "src/service/net/net_clients.h"
#include "src/runtime/async.h"

namespace kivora::net {

// A refresh job's result: the address it fetched, with what came of it.
template <class T>
struct AddressedFetch {
  std::string url;
  base::Result<FetchOutcome<T>> outcome;
};

// The conditional fetches of feeds: each sends the stored entity tag as "if-none-match",
// gives NotModified for a 304 without reading a body, and otherwise hands back the
// response's new tag. All use the standard client, 3 attempts and the all-zero priority, so
// that they go before image downloads. Fetch failures carry "GET {address}" and keep their
// kind (NotFound, Locked...).

// The raw body.
rt::Async<base::Result<FetchOutcome<std::string>>> fetch_body(
    NetClients net, std::string url, std::optional<std::string> entity_tag);

// The service's bundle. A body the bundle reader refuses fails at once, as the Permanent
// "invalid JSON: {}" with the reader's message.
rt::Async<AddressedFetch<ThumbFeedWireIn>> fetch_bundle(NetClients net, std::string url,
                                                        std::optional<std::string> entity_tag);

// A channel of the service, read as a channel document with the same "invalid JSON: {}"
// failure. (A feed that the user added is fetched with fetch_body and read by format
// detection in the refresh, which stands above this module.)
rt::Async<AddressedFetch<ChannelFeed>> fetch_channel(NetClients net, std::string url,
                                                     std::optional<std::string> entity_tag);

}  // namespace kivora::net
