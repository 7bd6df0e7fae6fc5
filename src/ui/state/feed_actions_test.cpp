/*
 * Runs the feed actions against a store context and checks what they leave behind: the saved
 * configuration and state, the commands sent and the snapshots published. Each test fills the
 * fixture's `config` and `state` first and then calls start(), which gives the context the actions
 * work on. Opened addresses are caught by a small script that stands in for xdg-open and writes
 * them to a file, which the tests poll.
 */
#include "src/ui/state/feed_actions.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"
#include "src/core/deployment/deployment.h"
#include "src/ui/state/store_test_support.h"

namespace kivora::ui::state {
namespace {

using kivora::testing::imported_feed;
using Commands = std::vector<std::vector<uint8_t>>;

class FeedActionsTest : public testing::StoreTest {
 protected:
  // An opener first on PATH that notes each address it is given.
  std::filesystem::path install_recording_opener() {
    const std::filesystem::path opener = bin.path() / "xdg-open";
    // The script appends its first argument as one line, so the file lists the openings in order
    // and a repeated one shows twice.
    base::testing::write_file(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened_file().string() + "\"\n");
    ::chmod(opener.c_str(), 0755);
    // The former PATH stays behind the script's folder, so other programs are still found.
    path.emplace("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    return opener;
  }
  std::filesystem::path opened_file() const { return bin.path() / "opened"; }
  // No file yet reads as nothing opened, which lets a test poll before the script has run for the
  // first time.
  std::string opened() const {
    return std::filesystem::exists(opened_file()) ? base::testing::read_file(opened_file()) : "";
  }

  // The current wallpaper, an item of the channel "a1" of the source "news".
  void current_item_with_link(std::string link) {
    // The channel's key has to equal a channel uuid in this bundle, as that is how the click finds
    // its source.
    state.thumb = kivora::testing::sample_bundle();
    FeedItem item = app::testing::item("i1");
    item.external_url = std::move(link);
    state.channels["a1"] = app::testing::cached_channel({item});
    state.current = "i1";
  }

  // Members are destroyed in reverse order, so `path` goes before the folder it names.
  base::testing::TempDir bin;
  std::optional<host::shell::testing::ScopedEnv> path;
};

TEST_F(FeedActionsTest, AFeedSwitchThatChangesNothingRepublishes) {
  config.external_feeds = {imported_feed("ext_1", "https://a.example/f", ExternalFeedKind::Channel)};
  app::AppShared& context = start();
  // The feed is on already, and the next call names an unknown id: neither changes anything, so
  // each publishes one snapshot, two in all, and sends no command.
  set_external_feed_enabled(context, "ext_1", true);
  set_external_feed_enabled(context, "ext_missing", false);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(ui().snapshots.size(), 2u);
  set_external_feed_enabled(context, "ext_1", false);
  EXPECT_NE(saved("external_feeds").find(R"("enabled":false)"), std::string::npos) << saved("external_feeds");
  // The two earlier calls sent nothing, so this one entry is the Sources change announced by
  // switching the feed off.
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
}

TEST_F(FeedActionsTest, SelectAllOnASelectedBundleSavesNothing) {
  ExternalFeedSource feed = imported_feed("ext_b", "https://b.example/", ExternalFeedKind::Bundle);
  // Everything known is already selected, so selecting "x" again is no change, while clearing it
  // is.
  feed.selected_channels = feed.known_channels = {"x"};
  config.external_feeds = {feed};
  app::AppShared& context = start();
  set_bundle_channels(context, "ext_b", {"x"}, true);
  EXPECT_EQ(saved("external_feeds"), "(absent)");
  EXPECT_TRUE(sent().empty());
  set_bundle_channels(context, "ext_b", {"x"}, false);
  EXPECT_NE(saved("external_feeds").find(R"("selected_channels":[])"), std::string::npos);
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
}

TEST_F(FeedActionsTest, RemovingTheLastFeedForgetsItsCacheAndTheOnlyMode) {
  config.external_feeds = {imported_feed("ext_1", "https://a.example/f", ExternalFeedKind::Bundle)};
  config.external_only_mode = true;
  state.external_thumbs["ext_1"].url = "https://a.example/f";
  state.channels["ext:ext_1:x"] = app::testing::cached_channel({});
  // An id that begins with the removed one, to show that only whole ids match; "chan" stands for a
  // channel of no imported feed.
  state.channels["ext:ext_10:x"] = app::testing::cached_channel({});
  state.channels["chan"] = app::testing::cached_channel({});
  app::AppShared& context = start();
  context.import_status.lock()->error = "failed before";

  // An unknown id takes the early way out: one snapshot, no command, and the cache is not touched.
  remove_external_feed(context, "ext_missing");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(ui().snapshots.size(), 1u);

  remove_external_feed(context, "ext_1");
  EXPECT_EQ(saved("external_feeds"), "[]");
  EXPECT_EQ(saved("external_only_mode"), "false");
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
  EXPECT_TRUE(context.import_status.lock()->error.empty());
  const std::string channels = saved_state("channels");
  EXPECT_EQ(channels.find("ext:ext_1:"), std::string::npos) << channels;
  EXPECT_NE(channels.find("ext:ext_10:x"), std::string::npos) << channels;
  EXPECT_NE(channels.find("\"chan\""), std::string::npos) << channels;
  EXPECT_EQ(saved_state("external_thumbs"), "{}");
}

TEST_F(FeedActionsTest, AFeedAddressIsTrimmedAndSentForImport) {
  app::AppShared& context = start();
  // White space alone trims to nothing and is refused, as is a good address without a context;
  // neither may send a command.
  EXPECT_FALSE(commit_feed_url(&context, " \t "));
  EXPECT_FALSE(commit_feed_url(nullptr, "https://a.example/f"));
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(commit_feed_url(&context, "  https://a.example/f \n"));
  const std::string address = "https://a.example/f";
  // After its first byte the command holds just the address, so any white space left by trimming
  // would show up in the comparison.
  std::vector<uint8_t> expected{15};
  expected.insert(expected.end(), address.begin(), address.end());
  EXPECT_EQ(sent(), (Commands{expected}));
}

TEST_F(FeedActionsTest, TheFeedFormatPageFollowsTheSiteAndLanguage) {
  config.site_url = "https://site.example//";
  config.language = Language::Japanese;
  app::AppShared& context = start();
  // The argument 0 is overruled by the configured Japanese, and both trailing slashes are dropped.
  EXPECT_EQ(feed_spec_address(&context, 0), "https://site.example/feed-spec/?lang=ja");
  EXPECT_EQ(feed_spec_address(nullptr, 1), std::string(deployment::site_url) + "/feed-spec/?lang=zh-CN");
  // Without a context the argument decides: 1 gives zh-CN, and 9 is out of range and gives en.
  EXPECT_EQ(feed_spec_address(nullptr, 9), std::string(deployment::site_url) + "/feed-spec/?lang=en");
}

TEST_F(FeedActionsTest, AnArticleIsOpenedAndCountedOnlyForAWebAddress) {
  struct Case {
    const char* link;
    bool opened;
  };
  // Another scheme, one that merely starts with "http", and "http" with no address behind it must
  // all be turned down.
  const Case cases[] = {
      {"mailto:someone@example.com", false},
      {"httpx://evil.example/", false},
      {"http", false},
      {"https://news.example/story", true},
  };
  install_recording_opener();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    current_item_with_link(c.link);
    app::AppShared& context = start();
    open_current_article(context);
    // Opened twice to show that each opening counts: 2 clicks in total and 2 for "news", or 0 for
    // a refused link.
    open_current_article(context);
    // Copied out under the lock, which is released before the checks run.
    const TelemetryState telemetry = context.state->lock()->telemetry;
    EXPECT_EQ(telemetry.article_clicks, c.opened ? 2u : 0u);
    EXPECT_EQ(telemetry.source_clicks.contains("news") ? telemetry.source_clicks.at("news") : 0u, c.opened ? 2u : 0u);
  }
  // The script runs as a process of its own, so its output is waited for. Comparing the whole file
  // also shows that no refused link reached it.
  app::testing::eventually([&] { return opened() == "https://news.example/story\nhttps://news.example/story\n"; },
                           "the two opened articles");
}

TEST_F(FeedActionsTest, WithoutTheUsageReportAnArticleIsOpenedUncounted) {
  install_recording_opener();
  current_item_with_link("https://news.example/story");
  config.send_telemetry = false;
  app::AppShared& context = start();
  open_current_article(context);
  // Can be checked at once, since counting would be done before the call returns; only the opening
  // itself has to be waited for.
  EXPECT_EQ(context.state->lock()->telemetry.article_clicks, 0u);
  app::testing::eventually([&] { return opened() == "https://news.example/story\n"; }, "the opened article");
}

}  // namespace
}  // namespace kivora::ui::state
