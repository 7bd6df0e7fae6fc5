#pragma once

// The steps of the source and preset actions on the configuration record itself, apart from
// the locks and the commands around them (source_actions.h, feed_actions.h). Each reports
// whether it changed anything.

#include <string>
#include <string_view>
#include <vector>

#include "src/core/config/config.h"
#include "src/core/feed/thumb_feed.h"

namespace kivora::ui::state {

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// A preset id from its name: ASCII letters in lower case, ASCII digits, a blank, "-" or "_"
// as "_", every other character dropped; no "_" at either end.
std::string profile_slug(std::string_view name);

// Adds a preset of the trimmed name holding the live selection and makes it active; the
// preset it leaves keeps the selection too. Its id is the name's slug ("preset" for an empty
// one), with "_2", "_3", ... appended while another preset has it. Nothing for a blank name.
bool create_profile(Config& config, const ThumbFeedWireIn* catalogue, std::string_view name);

// Gives the preset `id` the trimmed name; its id stays. Nothing for a blank name or an
// unknown id.
bool rename_profile(Config& config, const std::string& id, std::string_view name);

// The uuids of the designer's 16:9 channels in the group `group_key`, in catalogue order.
// When some source of the designer names one of the catalogue's groups, a source's key is
// that group, or "__ungrouped__"; otherwise every source's key is the empty text. Switching
// on keeps only the channels the tiers allow. Empty without a catalogue or that designer.
std::vector<std::string> group_channels(const ThumbFeedWireIn* catalogue, const std::string& designer,
                                        std::string_view group_key, bool on, const std::vector<std::string>& tiers);

// Switches channels of the imported bundle `id` on (appended to its selection, and to the
// channels it knows when new there) or off (every occurrence removed from the selection).
// Only a change of the selection counts; a feed of another kind never changes.
bool set_bundle_channels(Config& config, const std::string& id, const std::vector<std::string>& keys, bool on);

}  // namespace kivora::ui::state
