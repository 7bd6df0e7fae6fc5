#pragma once

// Small derivations of the view data: the names of the source presets, the dates and times
// the pages show, and the delay before the next refresh.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/i18n/language.h"
#include "lib/json/date_time.h"

namespace kivora::app {

// A preset's name when it has one; for the preset "default" without a name "Default",
// "默认" or "デフォルト" by the language; otherwise its id.
std::string profile_display_name(std::string_view id, std::string_view name, i18n::Language language);

// One source preset as the pages list it.
struct ProfileEntry {
  std::string id;
  std::string name;  // the display name
  bool active = false;
  friend bool operator==(const ProfileEntry&, const ProfileEntry&) = default;
};

// The entries of the presets (records with `id` and `name`), in order; `active` marks
// those whose id is the active preset's.
template <class Profile>
std::vector<ProfileEntry> profile_entries(const std::vector<Profile>& profiles, std::string_view active_profile,
                                          i18n::Language language) {
  std::vector<ProfileEntry> entries;
  for (const Profile& profile : profiles) {
    entries.push_back({profile.id, profile_display_name(profile.id, profile.name, language), profile.id == active_profile});
  }
  return entries;
}

// The position of the first preset whose id is the active one; 0 when none is.
template <class Profile>
size_t active_profile_index(const std::vector<Profile>& profiles, std::string_view active_profile) {
  for (size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].id == active_profile) return i;
  }
  return 0;
}

// The display name of the preset at the active position; empty without presets.
template <class Profile>
std::string active_profile_name(const std::vector<Profile>& profiles, std::string_view active_profile,
                                i18n::Language language) {
  if (profiles.empty()) return "";
  const Profile& active = profiles[active_profile_index(profiles, active_profile)];
  return profile_display_name(active.id, active.name, language);
}

// An RFC 3339 date and time as its local calendar date "%Y-%m-%d"; any other text as its
// first ten bytes when they end on a character boundary, else whole; absent or empty as "".
std::string local_date_label(std::optional<std::string_view> text);

// The time of the last refresh in local time, "%H:%M"; empty when there was none.
std::string last_refresh_time(std::optional<json::UtcTime> at);

// Seconds until the next refresh: the interval after a success; after failures the interval
// doubled per failure (at most six times), capped at 30 minutes, or at the interval itself
// when that is longer than 30 minutes.
uint64_t refresh_delay(uint32_t refresh_minutes, uint32_t failures);

}  // namespace kivora::app
