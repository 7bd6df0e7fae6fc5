#pragma once

// The General page's four pickers: their items in the page's language and the position each
// shows chosen, handed to the pickers on every render.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/support/shared_string.h"

namespace brix {
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::app {
struct UiSnapshot;
}

namespace kivora::ui::settings {

class SettingsView;

// Each language in its own script, whatever the page's language.
std::vector<brix::SharedString> language_labels();
std::vector<brix::SharedString> strategy_labels(uint8_t language);
std::vector<brix::SharedString> source_memory_labels(uint8_t language);
std::vector<brix::SharedString> hotspot_mode_labels(uint8_t language);

// The language picker's position: English and Simplified Chinese by their bytes, any other
// byte the third item.
size_t language_position(uint8_t language);

void sync_general_pickers(SettingsView& view, const app::UiSnapshot& snapshot, brix::Window& window,
                          brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings
