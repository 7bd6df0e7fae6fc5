#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/recording_logger.h"
#include "lib/json/json.h"
#include "src/core/config/config_file.h"
#include "src/core/config/selection_test_support.h"

namespace kivora::config {
namespace {

namespace fs = std::filesystem;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using host::shell::testing::RecordingLogger;
using host::shell::testing::ScopedEnv;

class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest() : logger_(RecordingLogger::installed()) { logger_.take_lines(); }

  Config load_text(const std::string& text) {
    write_file(file_, text);
    return load_file(file_);
  }

  std::vector<std::string> log() { return logger_.take_lines(); }

  ScopedEnv locale_{"LC_ALL", "en_US.UTF-8"};
  RecordingLogger& logger_;
  TempDir dir_;
  fs::path file_ = dir_ / "config.json";
};

// What a load makes of the default record: the preset "default", active.
Config loaded_defaults() {
  Config config;
  config.profiles = {SourceProfile{"default", "", std::nullopt, {}}};
  config.active_profile = "default";
  return config;
}

TEST_F(ConfigFileTest, MissingOrUnreadableFileGivesTheDefaultsSilently) {
  EXPECT_EQ(load_file(file_), loaded_defaults());
  EXPECT_FALSE(fs::exists(file_)) << "loading never writes";

  fs::create_directory(file_);
  EXPECT_EQ(load_file(file_), loaded_defaults());
  EXPECT_TRUE(log().empty());
}

TEST_F(ConfigFileTest, EmptyObjectGivesTheDefaultsWithoutWarning) {
  EXPECT_EQ(load_text("{}"), loaded_defaults());
  EXPECT_TRUE(log().empty());
}

TEST_F(ConfigFileTest, InvalidFileGivesTheDefaultsWithAWarning) {
  Config config = load_text("");
  EXPECT_EQ(config, loaded_defaults());
  EXPECT_EQ(log(),
            std::vector<std::string>{fmt::format(
                "WARN kivora::config: {} is invalid, using defaults: EOF while parsing a value at line 1 column 0",
                file_.string())});
  EXPECT_FALSE(fs::exists(dir_ / "config.json.invalid")) << "an empty file holds nothing to keep";
  EXPECT_EQ(read_file(file_), "") << "the file stays until the first save";

  load_text(R"({"refresh_minutes":5.0,"designer":"ada","profiles":[{"id":"mine"}]})");
  std::vector<std::string> lines = log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], fmt::format("WARN kivora::config: {} is invalid, using defaults: invalid type: floating point "
                                  "`5.0`, expected u32 at line 1 column 22",
                                  file_.string()));
}

TEST_F(ConfigFileTest, InvalidFileIsCopiedAsideOnce) {
  const std::string bad = R"({"designer":"ada","profiles":[{"id":"mine"}],"strategy":"Random"})";
  const fs::path copy = dir_ / "config.json.invalid";
  load_text(bad);
  EXPECT_EQ(read_file(copy), bad);
  std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            fmt::format("INFO kivora::config: kept a copy of the invalid {} as {}", file_.string(), copy.string()));

  // The next start with the same file finds the copy made.
  load_file(file_);
  EXPECT_EQ(log().size(), 1u) << "only the warning";
  EXPECT_EQ(read_file(copy), bad);

  // A file that breaks anew is kept too: it holds the latest settings.
  const std::string worse = R"({"designer":"bo",)";
  load_text(worse);
  EXPECT_EQ(read_file(copy), worse);

  // The first save then replaces config.json and leaves the copy alone.
  save_file(Config{}, file_);
  EXPECT_EQ(read_file(copy), worse);
  EXPECT_NE(read_file(file_), worse);
}

TEST_F(ConfigFileTest, NumbersAreClampedToTheirRanges) {
  struct Case {
    const char* key;
    uint32_t given;
    uint32_t loaded;
    uint32_t Config::*member;
  } cases[] = {
      {"refresh_minutes", 0, 1, &Config::refresh_minutes},
      {"refresh_minutes", 60, 60, &Config::refresh_minutes},
      {"refresh_minutes", 600, 60, &Config::refresh_minutes},
      {"concurrency", 0, 1, &Config::concurrency},
      {"concurrency", 16, 16, &Config::concurrency},
      {"concurrency", 100, 16, &Config::concurrency},
      {"rotate_minutes", 0, 1, &Config::rotate_minutes},
      {"rotate_minutes", 61, 60, &Config::rotate_minutes},
      {"news_hours", 2, 8, &Config::news_hours},
      {"news_hours", 8, 8, &Config::news_hours},
      {"news_hours", 99, 48, &Config::news_hours},
      {"hotspot_seconds", 1, 3, &Config::hotspot_seconds},
      {"hotspot_seconds", 99, 30, &Config::hotspot_seconds},
      {"hotspot_seconds", 4294967295u, 30, &Config::hotspot_seconds},
  };
  for (const Case& c : cases) {
    Config config = load_text(fmt::format(R"({{"{}":{}}})", c.key, c.given));
    EXPECT_EQ(config.*c.member, c.loaded) << c.key << " " << c.given;
  }
}

TEST_F(ConfigFileTest, WithoutADesignerTheSelectionAndPresetsStartOver) {
  Config config = load_text(R"({"subscriptions":["a1"],"selected_sources":["news"],
      "designer_subscriptions":{"ada":["a1"]},"profiles":[{"id":"p","name":"P","selected_sources":["x"]}],
      "active_profile":"p"})");
  EXPECT_EQ(config, loaded_defaults());
}

TEST_F(ConfigFileTest, WithADesignerTheSelectionIsKept) {
  Config config = load_text(R"({"designer":"ada","subscriptions":["a1"],"selected_sources":[]})");
  EXPECT_EQ(config.subscriptions, std::vector<std::string>{"a1"});
  EXPECT_EQ(config.selected_sources, std::vector<std::string>{});
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1"}}}));
  EXPECT_EQ(config.profiles,
            (std::vector<SourceProfile>{{"default", "", std::vector<std::string>{}, {{"ada", {"a1"}}}}}));
  EXPECT_EQ(config.active_profile, "default");

  config = load_text(R"({"designer":"ada","selected_sources":null,"active_profile":"gone",
      "profiles":[{"id":"p1","selected_sources":["news"],"designer_subscriptions":{"ada":["a3"]}},{"id":"p2"}]})");
  EXPECT_EQ(config.active_profile, "p1");
  EXPECT_EQ(config.selected_sources, std::vector<std::string>{"news"});
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a3"}}}));
}

TEST_F(ConfigFileTest, OnlyModesAreMadeConsistent) {
  const char* feed = R"([{"id":"f","enabled":true}])";
  struct Case {
    bool has_feeds, custom_only, external_only;
    bool loaded_custom_only, loaded_external_only;
  } cases[] = {
      {false, false, true, false, false}, {false, true, true, true, false}, {true, true, true, false, true},
      {true, true, false, true, false},   {true, false, true, false, true},
  };
  for (const Case& c : cases) {
    Config config = load_text(fmt::format(R"({{"external_feeds":{},"custom_only_mode":{},"external_only_mode":{}}})",
                                          c.has_feeds ? feed : "[]", c.custom_only, c.external_only));
    EXPECT_EQ(config.custom_only_mode, c.loaded_custom_only) << c.has_feeds << c.custom_only << c.external_only;
    EXPECT_EQ(config.external_only_mode, c.loaded_external_only) << c.has_feeds << c.custom_only << c.external_only;
  }
}

TEST_F(ConfigFileTest, SiteUrlIsRepaired) {
  const std::string fallback(deployment::site_url);
  struct Case {
    std::string given;
    std::string loaded;
    bool warned;
  } cases[] = {
      {"https://a.example///", "https://a.example", false},
      {"https://a.example/api", "https://a.example/api", false},
      {"HTTPS://a.example", "HTTPS://a.example", false},
      {"", fallback, false},
      {"///", fallback, false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", false},
      {"http://localhost", "http://localhost", false},
      {"http://[::1]:9000", "http://[::1]:9000", false},
      {"http://a.example", fallback, true},
      {"http://127.0.0.1@a.example", fallback, true},
      {"ftp://a.example", fallback, true},
      {"a.example", fallback, true},
      {"https://", fallback, true},
  };
  for (const Case& c : cases) {
    Config config = load_text(fmt::format(R"({{"site_url":"{}"}})", c.given));
    EXPECT_EQ(config.site_url, c.loaded) << c.given;
    std::vector<std::string> lines = log();
    if (c.warned) {
      EXPECT_EQ(lines,
                std::vector<std::string>{fmt::format(
                    "WARN kivora::config: site_url must be https, or http to a loopback host; using {}", fallback)})
          << c.given;
    } else {
      EXPECT_TRUE(lines.empty()) << c.given;
    }
  }
}

TEST_F(ConfigFileTest, SaveWritesTheWholeRecordIndented) {
  Config config = testing::english_config();
  config.designer = "ada";
  config.widget_position = std::array<float, 2>{0.5f, 1.0f};
  save_file(config, file_);
  EXPECT_EQ(read_file(file_), json::json_write_pretty(config));
  EXPECT_EQ(read_file(file_).back(), '}') << "no line break after the closing brace";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1) << "no temporary file";

  Config loaded = load_file(file_);
  config.apply_active_profile();
  EXPECT_EQ(loaded, config);
  EXPECT_TRUE(log().empty());
}

TEST_F(ConfigFileTest, SaveFailureIsLogged) {
  write_file(dir_ / "file", "not a folder");
  const fs::path target = dir_ / "file" / "config.json";
  save_file(Config{}, target);
  std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(fmt::format("ERROR kivora::config: save config: create {}: ", (dir_ / "file").string()), 0),
            0u)
      << lines[0];
}

}  // namespace
}  // namespace kivora::config
