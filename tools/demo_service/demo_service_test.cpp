#include "tools/demo_service/demo_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fmt/format.h>

#include "src/core/digest/sha256.h"
#include "lib/json/json.h"

namespace kivora::demo {
namespace {

class DemoServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().to_string();
    service_ = std::move(started).take();
    client_ = std::make_unique<httplib::Client>(service_->url());
  }

  json::JsonValue get_json(const std::string& path) {
    auto res = client_->Get(path);
    EXPECT_TRUE(res) << path;
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << path;
    auto value = json::json_parse_value(res->body);
    EXPECT_TRUE(value.ok()) << path;
    return value.ok() ? std::move(value).take() : json::JsonValue();
  }

  std::unique_ptr<DemoService> service_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(DemoServiceTest, ServesTheBundleInEachLanguageWithEntityTags) {
  for (const auto& [path, title] : {std::pair{"/feeds/thumb.json", "World Report"},
                                    std::pair{"/feeds/zh-CN/thumb.json", "世界报道"},
                                    std::pair{"/feeds/ja/thumb.json", "ワールドレポート"}}) {
    json::JsonValue bundle = get_json(path);
    const json::JsonValue* sources = bundle.find("_kivora")->find("sources");
    ASSERT_TRUE(sources && sources->is_array());
    EXPECT_EQ(sources->as_array()[0].find("title")->as_string(), title);
  }
  auto first = client_->Get("/feeds/thumb.json");
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  auto again = client_->Get("/feeds/thumb.json", {{"If-None-Match", tag}});
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
}

TEST_F(DemoServiceTest, EveryChannelOfTheBundleCanBeFetchedAndItsPicturesArePng) {
  json::JsonValue bundle = get_json("/feeds/thumb.json");
  int members_only = 0;
  for (const json::JsonValue& source : bundle.find("_kivora")->find("sources")->as_array()) {
    for (const json::JsonValue& designer : source.find("designers")->as_array()) {
      for (const json::JsonValue& channel : designer.find("channels")->as_array()) {
        const std::string feed_url = channel.find("feed_url")->as_string();
        const std::string path = feed_url.substr(service_->url().size());
        if (channel.find("min_tier") != nullptr) {
          ++members_only;
          EXPECT_TRUE(path.starts_with("/m/")) << path;
          EXPECT_EQ(client_->Get(path)->status, 401) << path;
          continue;
        }
        json::JsonValue feed = get_json(path);
        const auto& items = feed.find("items")->as_array();
        ASSERT_FALSE(items.empty());
        const std::string image = items[0].find("image")->as_string();
        auto picture = client_->Get(image.substr(service_->url().size()));
        ASSERT_EQ(picture->status, 200);
        EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
      }
    }
  }
  EXPECT_EQ(members_only, 2);
}

TEST_F(DemoServiceTest, DeviceSignInThroughTheTestPathGivesASessionThatReachesMembersChannels) {
  auto start = client_->Post("/api/device/start", R"({"name":"test"})", "application/json");
  auto started = json::json_parse_value(start->body).take();
  const std::string device_code = started.find("device_code")->as_string();
  const std::string user_code = started.find("user_code")->as_string();
  EXPECT_EQ(started.find("verification_uri_complete")->as_string(),
            service_->url() + "/device?user_code=" + user_code);

  const std::string poll_body = R"({"device_code":")" + device_code + R"("})";
  auto pending = client_->Post("/api/device/poll", poll_body, "application/json");
  EXPECT_EQ(json::json_parse_value(pending->body)->find("status")->as_string(), "pending");

  auto approved = client_->Post("/_test/device/approve", R"({"email":"a@b.example","tier":"plus"})", "application/json");
  EXPECT_EQ(approved->status, 204);
  auto ok = json::json_parse_value(client_->Post("/api/device/poll", poll_body, "application/json")->body).take();
  EXPECT_EQ(ok.find("status")->as_string(), "ok");
  EXPECT_EQ(ok.find("email")->as_string(), "a@b.example");
  EXPECT_EQ(ok.find("tiers")->as_array().size(), 1u);
  const std::string access = ok.find("access_token")->as_string();
  EXPECT_EQ(client_->Get("/m/channels/aurora-science.json", {{"Authorization", "Bearer " + access}})->status, 200);

  const std::string session = ok.find("session_token")->as_string();
  EXPECT_EQ(client_->Get("/api/me", {{"Authorization", "Bearer " + session}})->status, 200);
  service_->revoke_sessions();
  EXPECT_EQ(client_->Get("/api/me", {{"Authorization", "Bearer " + session}})->status, 401);
  EXPECT_EQ(client_->Get("/m/channels/aurora-science.json", {{"Authorization", "Bearer " + access}})->status, 401);
}

TEST_F(DemoServiceTest, RecordsRequestsAndAnswersQueuedAnswersFirst) {
  service_->queue_answer("POST", "/api/device/start", {503, R"({"error":"busy"})"}, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(client_->Post("/api/device/start", R"({"name":"x"})", "application/json")->status, 503);
  }
  EXPECT_EQ(client_->Post("/api/device/start", R"({"name":"x"})", "application/json")->status, 200);

  auto recorded = service_->requests_to("/api/device/start");
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].status, 503);
  EXPECT_EQ(recorded[2].status, 200);
  EXPECT_EQ(recorded[2].body, R"({"name":"x"})");
  EXPECT_EQ(recorded[2].header("content-type"), "application/json");
}

TEST_F(DemoServiceTest, UpdateFeedAdvertisesThePackagesDigest) {
  service_->publish_release("0.2.0", {{"kivora", "#!/bin/sh\n", 0755}});
  json::JsonValue feed = get_json("/client/win/releases.json");
  const json::JsonValue& entry = feed.find("versions")->as_array().at(0);
  EXPECT_EQ(entry.find("version")->as_string(), "0.2.0");
  const std::string url = entry.find("url")->as_string();
  auto package = client_->Get(url.substr(service_->url().size()));
  ASSERT_EQ(package->status, 200);
  ASSERT_EQ(package->body.size(), 512u * 4);  // header, one data block, two end blocks
  EXPECT_EQ(package->body.substr(257, 5), "ustar");
  std::string hex;
  for (uint8_t byte : digest::sha256(package->body)) hex += fmt::format("{:02x}", byte);
  EXPECT_EQ(entry.find("sha256")->as_string(), hex);

  service_->corrupt_release("0.2.0");
  EXPECT_NE(client_->Get(url.substr(service_->url().size()))->body, package->body);
}

TEST(DemoServiceOptions, BindsToLoopbackOnly) {
  DemoOptions options;
  options.bind = "0.0.0.0";
  EXPECT_FALSE(DemoService::start(options).ok());
}

}  // namespace
}  // namespace kivora::demo
