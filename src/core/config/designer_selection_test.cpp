#include <gtest/gtest.h>

#include "src/core/config/config.h"
#include "src/core/config/selection_test_support.h"

namespace kivora {
namespace {

using testing::kNoTiers;
using testing::kPro;
using Strings = std::vector<std::string>;
using OptionalStrings = std::optional<Strings>;

Config following(std::string designer) {
  Config config = testing::english_config();
  config.designer = std::move(designer);
  config.apply_active_profile();
  return config;
}

TEST(SyncDesignerSubscriptionsTest, ChoosesByMemoryMode) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  const auto G = SourceMemory::Global;
  const auto P = SourceMemory::PerDesigner;
  // ada's channels in bundle order: a1 (news), a2 (news, "pro"), a3 (tech).
  struct Case {
    SourceMemory mode;
    OptionalStrings selected;    // S
    OptionalStrings remembered;  // R for ada
    std::vector<std::string> tiers;
    Strings chosen;
  } cases[] = {
      // "per_designer": the memory wins while any of it is still available.
      {P, Strings{"tech"}, Strings{"a1"}, kNoTiers, {"a1"}},
      {P, Strings{"news"}, Strings{}, kNoTiers, {}},
      {P, std::nullopt, Strings{"a3", "a1"}, kNoTiers, {"a1", "a3"}},
      {P, std::nullopt, Strings{"a2"}, kNoTiers, {"a1", "a3"}},
      {P, std::nullopt, Strings{"a2"}, kPro, {"a2"}},
      {P, Strings{"tech"}, Strings{"a2"}, kNoTiers, {"a3"}},
      {P, Strings{"art"}, std::nullopt, kNoTiers, {"a1", "a3"}},
      {P, Strings{}, std::nullopt, kNoTiers, {"a1", "a3"}},
      {P, std::nullopt, std::nullopt, kNoTiers, {"a1", "a3"}},
      {P, std::nullopt, std::nullopt, kPro, {"a1", "a2", "a3"}},
      // "global": the selected sources win over the memory.
      {G, Strings{}, Strings{"a1"}, kNoTiers, {}},
      {G, Strings{"tech"}, Strings{"a1"}, kNoTiers, {"a3"}},
      {G, Strings{"news"}, std::nullopt, kPro, {"a1", "a2"}},
      {G, Strings{"art"}, Strings{"a1"}, kNoTiers, {"a1", "a3"}},
      {G, std::nullopt, Strings{"a3"}, kNoTiers, {"a3"}},
      {G, std::nullopt, Strings{}, kNoTiers, {}},
      {G, std::nullopt, Strings{"a2"}, kNoTiers, {"a1", "a3"}},
      {G, std::nullopt, std::nullopt, kNoTiers, {"a1", "a3"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Config config = following("ada");
    config.source_memory = c.mode;
    config.subscriptions = {"stale"};
    config.selected_sources = c.selected;
    config.designer_subscriptions = {{"bo", {"b1"}}};
    if (c.remembered) config.designer_subscriptions["ada"] = *c.remembered;
    config.sync_designer_subscriptions(&bundle, c.tiers);
    EXPECT_EQ(config.subscriptions, c.chosen) << "case " << i;
    EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"bo", {"b1"}}, {"ada", c.chosen}})) << "case " << i;
    EXPECT_EQ(config.profiles[0].designer_subscriptions, config.designer_subscriptions) << "case " << i;
    EXPECT_EQ(config.selected_sources, c.selected) << "case " << i;
  }
}

TEST(SyncDesignerSubscriptionsTest, WithoutADesignerOnlyTheSubscriptionsEmpty) {
  Config config = testing::english_config();
  config.subscriptions = {"a1"};
  config.designer_subscriptions = {{"ada", {"a1"}}};
  config.sync_designer_subscriptions(nullptr, kNoTiers);
  EXPECT_EQ(config.subscriptions, Strings{});
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1"}}}));
  EXPECT_TRUE(config.profiles.empty()) << "the presets are not touched";
}

TEST(SyncDesignerSubscriptionsTest, UncheckedMemoryWithoutBundleOrOutsideThe16x9List) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  struct Case {
    const ThumbFeedWireIn* bundle;
    std::string designer;
  } cases[] = {{nullptr, "ada"}, {&bundle, "cy"}, {&bundle, "ghost"}};
  for (const Case& c : cases) {
    Config config = following(c.designer);
    config.designer_subscriptions = {{c.designer, {"a2", "zz"}}};
    config.sync_designer_subscriptions(c.bundle, kNoTiers);
    EXPECT_EQ(config.subscriptions, (Strings{"a2", "zz"})) << c.designer;
    EXPECT_EQ(config.profiles[0].designer_subscriptions, config.designer_subscriptions) << "stored";

    config.designer_subscriptions.clear();
    config.sync_designer_subscriptions(c.bundle, kNoTiers);
    EXPECT_EQ(config.subscriptions, Strings{}) << c.designer;
  }
}

TEST(SyncDesignerSubscriptionsTest, DesignerWithoutAvailableChannelGivesWayToTheFirstUsableOne) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = following("dee");
  config.subscriptions = {"d1"};
  config.sync_designer_subscriptions(&bundle, kNoTiers);
  EXPECT_EQ(config.designer, "ada");
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a3"})) << "dee's source, sport, has none of ada's channels";
  EXPECT_EQ(config.selected_sources, Strings{"sport"});

  Config member = following("dee");
  member.sync_designer_subscriptions(&bundle, kPro);
  EXPECT_EQ(member.designer, "dee");
  EXPECT_EQ(member.subscriptions, Strings{"d1"});
}

TEST(EnsureUsableDesignerTest, NoDesignerIsLeftWhenNoneHasAnAvailableChannel) {
  const ThumbFeedWireIn bundle =
      testing::bundle({testing::source("s", {testing::designer("dee", {testing::channel("d1", "pro")})})});
  Config config = following("dee");
  config.subscriptions = {"d1"};
  config.selected_sources = Strings{"s"};
  config.designer_subscriptions = {{"dee", {"d1"}}};
  EXPECT_TRUE(config.ensure_usable_designer(&bundle, kNoTiers));
  EXPECT_EQ(config.designer, std::nullopt);
  EXPECT_EQ(config.subscriptions, Strings{});
  EXPECT_EQ(config.profiles[0].selected_sources, Strings{"s"}) << "stored";
  EXPECT_EQ(config.profiles[0].designer_subscriptions, (DesignerSubscriptions{{"dee", {"d1"}}}));
}

TEST(UseDesignerTest, FirstDesignerTakesAllItsAvailableChannels) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = testing::english_config();
  EXPECT_TRUE(config.use_designer(&bundle, "ada", kNoTiers));
  EXPECT_EQ(config.designer, "ada");
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a3"}));
  EXPECT_EQ(config.selected_sources, (Strings{"news", "tech"}));
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1", "a3"}}}));
  EXPECT_EQ(config.profiles, (std::vector<SourceProfile>{
                                 {"default", "", Strings{"news", "tech"}, {{"ada", {"a1", "a3"}}}}}));
}

TEST(UseDesignerTest, RefusesDesignersItCannotUse) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  for (const char* name : {"cy", "dee", "ghost"}) {
    Config config = following("bo");
    Config before = config;
    EXPECT_FALSE(config.use_designer(&bundle, name, kNoTiers)) << name;
    EXPECT_EQ(config, before) << name;
  }
  Config config = following("bo");
  EXPECT_FALSE(config.use_designer(nullptr, "ada", kNoTiers));
}

TEST(UseDesignerTest, SwitchingDesignersByMemoryMode) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  struct Case {
    SourceMemory mode;
    OptionalStrings selected;
    OptionalStrings remembered;  // for ada
    Strings chosen;
    Strings remembered_after;
  } cases[] = {
      // The current subscriptions (b1) come from news.
      {SourceMemory::Global, std::nullopt, std::nullopt, {"a1"}, {"a1"}},
      {SourceMemory::Global, Strings{"tech"}, Strings{"a1"}, {"a3"}, {"a3"}},
      {SourceMemory::Global, Strings{"art"}, std::nullopt, {"a1", "a3"}, {"a1", "a3"}},
      {SourceMemory::PerDesigner, Strings{"tech"}, Strings{"a1"}, {"a1"}, {"a1"}},
      {SourceMemory::PerDesigner, Strings{"tech"}, Strings{}, {}, {}},
      {SourceMemory::PerDesigner, Strings{"tech"}, Strings{"a2"}, {"a1"}, {"a2"}},
      {SourceMemory::PerDesigner, Strings{"tech"}, std::nullopt, {"a1"}, {"a1"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Config config = following("bo");
    config.source_memory = c.mode;
    config.subscriptions = {"b1"};
    config.selected_sources = c.selected;
    if (c.remembered) config.designer_subscriptions["ada"] = *c.remembered;
    EXPECT_TRUE(config.use_designer(&bundle, "ada", kNoTiers)) << "case " << i;
    EXPECT_EQ(config.designer, "ada");
    EXPECT_EQ(config.subscriptions, c.chosen) << "case " << i;
    EXPECT_EQ(config.designer_subscriptions["ada"], c.remembered_after) << "case " << i;
    EXPECT_EQ(config.designer_subscriptions["bo"], Strings{"b1"}) << "case " << i;
    EXPECT_EQ(config.selected_sources, c.selected.value_or(Strings{"news"})) << "case " << i;
    EXPECT_EQ(config.profiles[0].designer_subscriptions, config.designer_subscriptions) << "case " << i;
  }
}

}  // namespace
}  // namespace kivora
