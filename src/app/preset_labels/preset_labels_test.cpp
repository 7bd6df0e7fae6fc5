#include "src/app/preset_labels/preset_labels.h"

#include <time.h>

#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"

namespace kivora::app {
namespace {

using i18n::Language;

// Local time in a fixed zone for the life of the object.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) : variable_(std::in_place, "TZ", std::string(zone)) { ::tzset(); }
  ~ScopedZone() {
    variable_.reset();
    ::tzset();
  }

 private:
  std::optional<host::shell::testing::ScopedEnv> variable_;
};

struct Profile {
  std::string id;
  std::string name;
};

TEST(PresetLabelsTest, DisplayNamesAndTheActivePreset) {
  EXPECT_EQ(profile_display_name("default", "", Language::English), "Default");
  EXPECT_EQ(profile_display_name("default", "", Language::SimplifiedChinese), "默认");
  EXPECT_EQ(profile_display_name("default", "", Language::Japanese), "デフォルト");
  EXPECT_EQ(profile_display_name("p2", "", Language::Japanese), "p2");
  EXPECT_EQ(profile_display_name("default", "Work", Language::Japanese), "Work");

  std::vector<Profile> profiles = {{"default", ""}, {"p2", "Travel"}, {"p3", ""}};
  EXPECT_EQ(profile_entries(profiles, "p2", Language::SimplifiedChinese),
            (std::vector<ProfileEntry>{{"default", "默认", false}, {"p2", "Travel", true}, {"p3", "p3", false}}));
  EXPECT_EQ(active_profile_index(profiles, "p3"), 2u);
  EXPECT_EQ(active_profile_index(profiles, "gone"), 0u);
  EXPECT_EQ(active_profile_name(profiles, "gone", Language::English), "Default");
  EXPECT_EQ(active_profile_name(std::vector<Profile>{}, "default", Language::English), "");
}

TEST(PresetLabelsTest, DateLabelsInLocalTime) {
  {
    ScopedZone zone("UTC-2");  // two hours ahead of UTC
    EXPECT_EQ(local_date_label("2025-03-01T23:30:00Z"), "2025-03-02");
    EXPECT_EQ(last_refresh_time(json::parse_rfc3339("2025-03-01T06:05:00Z").value()), "08:05");
  }
  {
    ScopedZone zone("UTC+5");  // five hours behind
    EXPECT_EQ(local_date_label("2025-03-01T23:30:00Z"), "2025-03-01");
    EXPECT_EQ(local_date_label("2025-03-02T01:00:00+01:00"), "2025-03-01");
  }
  const std::pair<std::optional<std::string_view>, const char*> texts[] = {
      {std::nullopt, ""},
      {"", ""},
      {"2025-03-01", "2025-03-01"},
      {"2025-03-01 extra", "2025-03-01"},
      {"soon", "soon"},
      {"2025-03-0é", "2025-03-0é"},     // byte ten falls inside "é"
      {"2025-03-01é", "2025-03-01"},    // "é" starts at byte ten
      {"一二三四五", "一二三四五"},      // fifteen bytes, byte ten inside a character
  };
  for (const auto& [text, label] : texts) EXPECT_EQ(local_date_label(text), label) << text.value_or("(none)");
  EXPECT_EQ(last_refresh_time(std::nullopt), "");
}

TEST(PresetLabelsTest, RefreshDelayBacksOffUpToThirtyMinutes) {
  const std::tuple<uint32_t, uint32_t, uint64_t> cases[] = {
      {5, 0, 300},   {5, 1, 600},   {5, 2, 1200}, {5, 3, 1800}, {5, 9, 1800},
      {45, 0, 2700}, {45, 3, 2700}, {1, 6, 1800}, {1, 5, 1800}, {1, 4, 960},
      {30, 1, 1800}, {60, 100, 3600},
  };
  for (const auto& [minutes, failures, seconds] : cases) {
    EXPECT_EQ(refresh_delay(minutes, failures), seconds) << minutes << " min, " << failures << " failures";
  }
}

}  // namespace
}  // namespace kivora::app
