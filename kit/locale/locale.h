#pragma once

#include <string_view>

#include "framework/support/shared_string.h"

namespace brix {
class App;
}

namespace brix_kit {

// The language of the kit's own texts (placeholders, the names of window buttons), one App
// global: the controls read it while they render, so a change redraws what shows them.
struct KitLocale {
  brix::SharedString code{"en"};
};

// "en", "zh-CN" or "ja"; any other code counts as "en".
void set_locale(brix::App& app, std::string_view code);
// The current code, "en" before any was set.
brix::SharedString locale(brix::App& app);
// The kit's text for the key in the current language; an unknown key is shown as itself.
brix::SharedString translate(brix::App& app, std::string_view key);
// The same for a given language, for callers without an App.
brix::SharedString translate_in(std::string_view code, std::string_view key);

}  // namespace brix_kit
