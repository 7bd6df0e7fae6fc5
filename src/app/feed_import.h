#pragma once

// The Feeds page's import: an address is checked, fetched once, recognised (a bundle of the
// service's format, a JSON Feed channel, or an RSS, RDF or Atom feed), recorded among the
// imported feeds and cached in the state; the page gets a translated message and the
// coordinator a ConfigChanged that refreshes the new source.

#include <memory>
#include <string>

#include "src/runtime/async.h"

namespace kivora::app {

struct AppShared;

// An address that fails the feed check is answered in the import's error text; while an import
// runs another one is dropped; otherwise the import task starts.
void request_import_feed(const std::shared_ptr<AppShared>& shared, const std::string& address);

// The import of an address that passed the check.
rt::Async<void> import_feed_task(std::shared_ptr<AppShared> shared, std::string address);

}  // namespace kivora::app
