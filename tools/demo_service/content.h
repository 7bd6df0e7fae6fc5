#pragma once

// What the demo service offers: news sources, designers, the channels that pair them, the
// membership tiers, in the three languages of the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::demo {

// A text in English, Simplified Chinese and Japanese.
struct Localized {
  std::string en;
  std::string zh;
  std::string ja;

  // For a language code as the program sends it ("en", "zh-CN", "ja"); English otherwise.
  const std::string& in(std::string_view language) const;
};

struct DemoGroup {
  std::string name;
  Localized title;
};

struct DemoSource {
  int64_t id = 0;
  std::string name;
  Localized title;
  std::string group;
  double avg_daily_news = 0;
  // The tier a member needs for this source's channels; none when they are free.
  std::optional<std::string> min_tier;
};

struct DemoDesigner {
  int64_t id = 0;
  std::string name;
  Localized title;
  // The tier a member needs to order custom wallpapers from this designer.
  std::optional<std::string> min_tier;
};

struct DemoTier {
  std::string slug;
  std::string name;
};

// One designer's wallpapers for one source.
struct DemoChannel {
  const DemoSource* source = nullptr;
  const DemoDesigner* designer = nullptr;
  std::string uuid;  // "{designer}-{source}"

  // Served under the members' path "/m/" and only with an access token.
  bool members_only() const { return source->min_tier.has_value(); }
};

inline constexpr int kItemsPerChannel = 4;

const std::vector<DemoGroup>& demo_groups();
const std::vector<DemoSource>& demo_sources();
const std::vector<DemoDesigner>& demo_designers();
// "plus" below "pro".
const std::vector<DemoTier>& demo_tiers();
const DemoTier* find_tier(std::string_view slug);
// Every designer with every source, designers first.
const std::vector<DemoChannel>& demo_channels();
const DemoChannel* find_channel(std::string_view uuid);

// The name of the n-th picture of a channel (n from 1): its image file's name without ".png".
std::string picture_name(const DemoChannel& channel, int n);

}  // namespace kivora::demo
