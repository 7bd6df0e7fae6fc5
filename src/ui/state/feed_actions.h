#pragma once

// The Feeds page's actions on imported feeds, and the two links the windows open: the feed
// format page and the current wallpaper's article.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {

// A feed's switch. Unknown ids and unchanged flags only publish the view data again.
void set_external_feed_enabled(app::AppShared& shared, const std::string& id, bool on);
// An imported bundle's "Select all", "Clear" and channel chips (selection_steps.h).
void set_bundle_channels(app::AppShared& shared, const std::string& id, const std::vector<std::string>& keys, bool on);
// Forgets the feed, its cached bundle and channels, and the import's message; with the last
// feed gone, rotating imported feeds only turns off.
void remove_external_feed(app::AppShared& shared, const std::string& id);
// The feed address input's Enter or import button: the trimmed address goes to the coordinator
// to import. False, with nothing sent, for a blank text or without the shared context; the
// caller then keeps the input's text.
bool commit_feed_url(app::AppShared* shared, std::string_view text);

// "{site}/feed-spec/?lang={code}", the site without trailing "/". The configured site and
// language; without the shared context the deployment's site and `language`.
std::string feed_spec_address(app::AppShared* shared, uint8_t language);
void open_feed_spec(app::AppShared* shared, uint8_t language);

// Opens the current wallpaper's article when it has a web address (http or https), counting
// the click for the usage report while that is on. Nothing without one.
void open_current_article(app::AppShared& shared);

}  // namespace kivora::ui::state
