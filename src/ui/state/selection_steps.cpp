/*
 * Edits a Config in place for presets and channel choices, taking no lock itself and answering
 * with a bool or a list that the caller acts on. Names go through trim_white_space first; a new
 * preset's name is then reduced by profile_slug and made unique by unique_profile_id.
 * group_channels only reads the catalogue and returns ids, while set_bundle_channels works on the
 * imported feeds instead of the presets.
 */
#include "src/ui/state/selection_steps.h"

#include <algorithm>

#include "base/ascii.h"
#include "framework/text_system/unicode_chars.h"
#include "src/core/config/bundle_channels.h"
#include "src/core/source_groups/source_groups.h"

namespace kivora::ui::state {
namespace {

bool has_profile(const Config& config, const std::string& id) {
  return std::any_of(config.profiles.begin(), config.profiles.end(),
                     [&](const SourceProfile& profile) { return profile.id == id; });
}

// The plain base counts as the first, so numbering starts at 2: with "my_mix" and "my_mix_2" taken
// the result is "my_mix_3". The loop ends because the list of profiles is finite.
std::string unique_profile_id(const Config& config, const std::string& base) {
  if (!has_profile(config, base)) return base;
  for (int n = 2;; ++n) {
    std::string id = base + "_" + std::to_string(n);
    if (!has_profile(config, id)) return id;
  }
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The length of the white space that ends the text.
size_t trailing_white_space(std::string_view text) {
  // The scan runs forward because characters are decoded from their first byte. `kept` is the end
  // of the last character that is no white space: "a b", a tab and U+00A0 make 6 bytes with kept
  // 3, so 3 are trailing. Text of white space alone leaves kept at 0 and counts whole.
  size_t kept = 0;
  size_t at = 0;
  while (at < text.size()) {
    const brix::DecodedChar decoded = brix::decode_char(text.substr(at));
    at += decoded.length;
    if (!brix::is_white_space(decoded.value)) kept = at;
  }
  return text.size() - kept;
}

}  // namespace

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim_white_space(std::string_view text) {
  std::string_view start_trimmed = brix::trim_start_whitespace(text);
  start_trimmed.remove_suffix(trailing_white_space(start_trimmed));
  return start_trimmed;
}

std::string profile_slug(std::string_view name) {
  std::string slug;
  // Goes byte by byte, so the bytes of a non-ASCII character match no branch and vanish. Runs of
  // joiners are not merged: "a - b" gives "a___b".
  for (char c : name) {
    if (base::is_ascii_letter(c)) {
      slug.push_back(base::ascii_lower(c));
    } else if (base::is_ascii_digit(c)) {
      slug.push_back(c);
    } else if (c == ' ' || c == '-' || c == '_') {
      slug.push_back('_');
    }
  }
  const size_t first = slug.find_first_not_of('_');
  if (first == std::string::npos) return {};
  // For "  -a-b_c- " the slug so far is "___a_b_c__", with first 3 and last 7, so 5 characters
  // remain: "a_b_c".
  return slug.substr(first, slug.find_last_not_of('_') - first + 1);
}

bool create_profile(Config& config, const ThumbFeedWireIn* catalogue, std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return false;
  config.apply_active_profile();
  config.remember_designer_subscriptions();
  // Must come before store_active_profile and before the new preset is built, so that both receive
  // the derived source list. A list that is already set stays as it is.
  if (catalogue && config.designer && !config.selected_sources) {
    config.selected_sources = sync::sources_for_channels(config.subscriptions, catalogue->sources());
  }
  config.store_active_profile();
  std::string base = profile_slug(trimmed);
  if (base.empty()) base = "preset";
  std::string id = unique_profile_id(config, base);
  config.profiles.push_back(
      SourceProfile{id, std::string(trimmed), config.selected_sources, config.designer_subscriptions});
  // The id is moved only now, after the new profile has taken its copy.
  config.active_profile = std::move(id);
  return true;
}

bool rename_profile(Config& config, const std::string& id, std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return false;
  config.apply_active_profile();
  for (SourceProfile& profile : config.profiles) {
    if (profile.id != id) continue;
    profile.name = std::string(trimmed);
    return true;
  }
  return false;
}

std::vector<std::string> group_channels(const ThumbFeedWireIn* catalogue, const std::string& designer,
                                        std::string_view group_key, bool on, const std::vector<std::string>& tiers) {
  if (!catalogue) return {};
  const std::vector<app::DesignerChannels> designers = app::designers_with_16x9_channels(*catalogue);
  const app::DesignerChannels* found = app::find_designer(designers, designer);
  if (!found) return {};
  // The filter below holds a pointer to this set, so it has to live until group_channel_ids
  // returns.
  app::KnownGroups known_groups;
  for (const ThumbGroup& group : catalogue->groups()) known_groups.insert(group.name);
  // One source with a known group is enough to make the whole designer grouped. A source without a
  // group, or with a name the catalogue does not list, does not count.
  const bool grouped = std::any_of(found->pairs.begin(), found->pairs.end(), [&](const app::BundlePair& pair) {
    return pair.source->group && known_groups.contains(*pair.source->group);
  });
  // Switching off sets any_tier, so channels selected under a tier no longer held can still be
  // removed.
  const app::GroupChannelFilter filter{
      .known_groups = &known_groups,
      .grouped = grouped,
      .target_group = std::string(group_key),
      .any_tier = !on,
      .held_tiers = tiers,
  };
  return app::group_channel_ids(filter, found->pairs);
}

bool set_bundle_channels(Config& config, const std::string& id, const std::vector<std::string>& keys, bool on) {
  auto feed =
      std::find_if(config.external_feeds.begin(), config.external_feeds.end(),
                   [&](const ExternalFeedSource& f) { return f.id == id && f.kind == ExternalFeedKind::Bundle; });
  if (feed == config.external_feeds.end()) return false;
  // Comparing with this copy reports the net effect: switching on keys that are all selected
  // already returns false.
  const std::vector<std::string> before = feed->selected_channels;
  for (const std::string& key : keys) {
    // Switching off leaves known_channels untouched, so the feed still knows a channel that was
    // deselected.
    if (!on) {
      std::erase(feed->selected_channels, key);
      continue;
    }
    if (!contains(feed->selected_channels, key)) feed->selected_channels.push_back(key);
    if (!contains(feed->known_channels, key)) feed->known_channels.push_back(key);
  }
  return feed->selected_channels != before;
}

}  // namespace kivora::ui::state
