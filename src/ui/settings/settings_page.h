#pragma once

// The settings window's pages, in the order of their rail entries: four at the top of the rail,
// the account's two at its bottom.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kivora::ui::settings {

enum class SettingsPage : uint8_t { Designers = 0, Custom = 1, Feeds = 2, General = 3, Profile = 4, About = 5 };

inline constexpr size_t kSettingsPageCount = 6;

inline constexpr std::array<SettingsPage, kSettingsPageCount> kSettingsPages = {
    SettingsPage::Designers, SettingsPage::Custom,  SettingsPage::Feeds,
    SettingsPage::General,   SettingsPage::Profile, SettingsPage::About,
};

// A page's entry in the rail: its English label (translated when drawn), its icon, and
// whether it stands in the rail's bottom group.
struct RailEntry {
  std::string_view label;
  std::string_view icon;
  bool bottom = false;
};

constexpr RailEntry rail_entry(SettingsPage page) {
  switch (page) {
    case SettingsPage::Designers:
      return {"Designers", "icons/users.svg", false};
    case SettingsPage::Custom:
      return {"Custom", "icons/sparkles.svg", false};
    case SettingsPage::Feeds:
      return {"Feeds", "icons/rss.svg", false};
    case SettingsPage::General:
      return {"General", "icons/settings.svg", false};
    case SettingsPage::Profile:
      return {"Profile", "icons/user.svg", true};
    case SettingsPage::About:
      return {"About", "icons/info.svg", true};
  }
  return {};
}

// The page a stored byte names; none for any other value.
constexpr std::optional<SettingsPage> settings_page_from_byte(uint8_t value) {
  if (value >= kSettingsPageCount) return std::nullopt;
  return static_cast<SettingsPage>(value);
}

}  // namespace kivora::ui::settings
