#include "src/app/feed_import.h"

#include <gtest/gtest.h>

#include "src/app/coordinator_test_support.h"
#include "src/app/imported_feeds.h"
#include "src/app/ui_actions.h"

namespace kivora::app {
namespace {

using namespace testing;

class FeedImportTest : public DemoServiceTest {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    launch();
  }

  // Imports the address and waits for the outcome: {error, result}.
  std::pair<std::string, std::string> import(const std::string& address) {
    {
      auto import = shared->import_status.lock();
      import->error.clear();
      import->result.clear();
    }
    send(command::ImportFeed{address});
    eventually([&] {
      auto import = shared->import_status.lock();
      return !import->busy && (!import->error.empty() || !import->result.empty());
    }, "the import's end");
    auto import = shared->import_status.lock();
    return {import->error, import->result};
  }
};

TEST_F(FeedImportTest, AnRssFeedIsRecordedCachedAndRefreshedOnceHoweverOftenItIsImported) {
  const std::string address = service->url() + "/feeds/rss/wire.xml";
  auto [error, result] = import(address);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(result.starts_with("Imported RSS feed: ")) << result;
  ASSERT_TRUE(eventually([&] { return refresh.started() == 2; }, "the refresh of the new source"));
  const std::string id = external_feed_id(address);
  {
    const Config live = config_snapshot(*shared);
    ASSERT_EQ(live.external_feeds.size(), 1u);
    EXPECT_EQ(live.external_feeds[0].id, id);
    EXPECT_EQ(live.external_feeds[0].kind, ExternalFeedKind::Rss);
    EXPECT_TRUE(live.external_feeds[0].enabled);
    auto state = shared->state->lock();
    ASSERT_TRUE(state->channels.contains("ext:" + id + ":self"));
    EXPECT_FALSE(state->channels.at("ext:" + id + ":self").feed.items.empty());
    EXPECT_TRUE(state->etags.contains(address));
  }
  settle();
  EXPECT_EQ(ui_messages().snapshots.back().feed_channels.size(), 1u);
  EXPECT_TRUE(ui.snapshots.back().feed_channels[0].is_rss);

  auto again = import(address + "#top");
  EXPECT_EQ(again.first, "");
  EXPECT_EQ(config_snapshot(*shared).external_feeds.size(), 1u);

  clear_import_message(*shared);
  EXPECT_EQ(shared->import_status.lock()->result, "");
}

TEST_F(FeedImportTest, TheServicesOwnBundleImportsWithItsChannels) {
  const std::string address = service->url() + "/feeds/thumb.json";
  auto [error, result] = import(address);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(result.starts_with("Imported bundle: ")) << result;
  EXPECT_TRUE(result.ends_with(" channels)")) << result;
  const std::string id = external_feed_id(address);
  const Config live = config_snapshot(*shared);
  ASSERT_EQ(live.external_feeds.size(), 1u);
  EXPECT_EQ(live.external_feeds[0].kind, ExternalFeedKind::Bundle);
  EXPECT_FALSE(live.external_feeds[0].selected_channels.empty());
  EXPECT_TRUE(shared->state->lock()->external_thumbs.contains(id));
}

TEST_F(FeedImportTest, FailuresLeaveATranslatedMessageAndChangeNothing) {
  const std::string missing = service->url() + "/feeds/missing.xml";
  EXPECT_EQ(import(missing).first, "Could not reach feed: GET " + missing);

  service->queue_answer("GET", "/feeds/rss/wire.xml",
                        demo::CannedAnswer(200,
                                           "<rss version=\"2.0\"><channel><title>Words</title>"
                                           "<item><title>no picture</title><link>https://a.example/1</link></item>"
                                           "</channel></rss>",
                                           "application/rss+xml"));
  EXPECT_EQ(import(service->url() + "/feeds/rss/wire.xml").first, "No images found in this feed.");

  service->queue_answer("GET", "/feeds/external/photos.json", demo::CannedAnswer(200, "[1, 2]"));
  EXPECT_EQ(import(service->url() + "/feeds/external/photos.json").first,
            "Could not parse feed: JSON feed root must be an object");

  shared->config.lock()->language = Language::Japanese;
  const std::string translated = import(missing).first;
  EXPECT_NE(translated, "Could not reach feed: GET " + missing);
  EXPECT_TRUE(translated.ends_with(missing)) << translated;

  EXPECT_TRUE(config_snapshot(*shared).external_feeds.empty());
  EXPECT_EQ(refresh.started(), 1u);
}

}  // namespace
}  // namespace kivora::app
