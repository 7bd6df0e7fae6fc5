#include "tools/demo_service/content.h"

#include <fmt/format.h>

namespace kivora::demo {

const std::string& Localized::in(std::string_view language) const {
  if (language == "zh-CN") return zh;
  if (language == "ja") return ja;
  return en;
}

const std::vector<DemoGroup>& demo_groups() {
  static const std::vector<DemoGroup> groups = {
      {"news", {"News", "新闻", "ニュース"}},
      {"knowledge", {"Knowledge", "知识", "知識"}},
  };
  return groups;
}

// Ids above 2^32 on purpose: they must travel whole.
const std::vector<DemoSource>& demo_sources() {
  static const std::vector<DemoSource> sources = {
      {1, "world", {"World Report", "世界报道", "ワールドレポート"}, "news", 42.5, std::nullopt},
      {5000000002, "tech", {"Tech Daily", "科技日报", "テックデイリー"}, "news", 17.0, std::nullopt},
      {3, "science", {"Science Notes", "科学笔记", "サイエンスノート"}, "knowledge", 6.25, "pro"},
  };
  return sources;
}

const std::vector<DemoDesigner>& demo_designers() {
  static const std::vector<DemoDesigner> designers = {
      {11, "aurora", {"Aurora Studio", "极光工作室", "オーロラ工房"}, std::nullopt},
      {7000000012, "mono", {"Mono Lines", "单线", "モノライン"}, "plus"},
  };
  return designers;
}

const std::vector<DemoTier>& demo_tiers() {
  static const std::vector<DemoTier> tiers = {{"plus", "Plus"}, {"pro", "Pro"}};
  return tiers;
}

const DemoTier* find_tier(std::string_view slug) {
  for (const DemoTier& tier : demo_tiers()) {
    if (tier.slug == slug) return &tier;
  }
  return nullptr;
}

const std::vector<DemoChannel>& demo_channels() {
  static const std::vector<DemoChannel> channels = [] {
    std::vector<DemoChannel> all;
    for (const DemoDesigner& designer : demo_designers()) {
      for (const DemoSource& source : demo_sources()) {
        all.push_back({&source, &designer, designer.name + "-" + source.name});
      }
    }
    return all;
  }();
  return channels;
}

const DemoChannel* find_channel(std::string_view uuid) {
  for (const DemoChannel& channel : demo_channels()) {
    if (channel.uuid == uuid) return &channel;
  }
  return nullptr;
}

std::string picture_name(const DemoChannel& channel, int n) { return fmt::format("{}-{}", channel.uuid, n); }

}  // namespace kivora::demo
