#pragma once

// An imported bundle in the service's own format, read out of its parsed document into the
// program's model, with every channel made usable from where the bundle was fetched.

#include <string>
#include <string_view>

#include "src/core/feed/thumb_feed.h"
#include "lib/json/value.h"

namespace kivora::sync {

// The "groups" and "sources" of the document's "_kivora" (a list that is missing or does not
// read is empty). Without sources, its "channels" are read instead and shown as one source with
// one designer, both named after the bundle. Each channel:
//  - "feed_url" resolved against the bundle's address; a channel without an http or https
//    feed is dropped;
//  - a blank "uuid" taken from the trimmed name, or else made from the feed address (16 hex
//    digits of its SHA-256); a blank "name" from the uuid;
//  - "favicon" and each item's "thumb_url" resolved and kept as service paths where they are
//    the service's own images; a favicon that leads nowhere is absent (in channels given as
//    objects, the form bundles use);
//  - "min_tier" and "min_tier_name" kept only for a feed under the service's member pages.
ThumbFeedWireIn read_bundle(json::JsonValue&& document, std::string_view bundle_address);

// An image address of the bundle resolved against its address, as a service path when it is
// one of the service's own images; empty when it leads nowhere.
std::string resolve_image_address(std::string_view bundle_address, std::string_view address);

// The bundle's "title", or a title made from its address when it has none.
std::string bundle_title(const json::JsonValue& document, std::string_view bundle_address);

}  // namespace kivora::sync
