#pragma once

#include <memory>
#include <string>

namespace kivora::app {

struct AppShared;

// The Designers page opens or closes a group: the key is added when absent, removed when
// present; the view data follows.
void toggle_ui_key(AppShared& shared, const std::string& key);

// Empties both messages of the feed import.
void clear_import_message(AppShared& shared);

}  // namespace kivora::app
