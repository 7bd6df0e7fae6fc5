#pragma once

// What the About page's update card says and offers in each state of the updater, apart from
// how it is drawn, and the fixed texts of the page.

#include <cstdint>
#include <string>

namespace kivora::update {
struct UpdateStatus;
}

namespace kivora::ui::settings {

enum class UpdateAction : uint8_t {
  None,           // the program does not update itself
  Check,          // "Check for updates"
  CheckDisabled,  // "Check for updates", while a check or a download runs
  Restart,        // "Restart now", into the downloaded version
};

struct UpdateCardTexts {
  std::string title;
  std::string description;
  bool busy = false;  // the loader turns
  UpdateAction action = UpdateAction::None;
  friend bool operator==(const UpdateCardTexts&, const UpdateCardTexts&) = default;
};

// `language`: 0 English, 1 Simplified Chinese, 2 Japanese.
UpdateCardTexts update_card_texts(const update::UpdateStatus& status, uint8_t language);

// The host name of the service's web site, which the site card shows as it is.
std::string website_host();

}  // namespace kivora::ui::settings
