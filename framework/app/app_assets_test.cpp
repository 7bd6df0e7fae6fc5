/*
 * Checks that the App keeps one load for each pair of asset type and source, and that the HTTP
 * client of a fresh App fails its requests at once. TextAsset numbers its loads from a shared
 * counter, so the tests that compare counts set it back to zero first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/http_client.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;

// Shared by both asset types below, so an Icon load and a Picture load made in one test never
// carry the same number.
int loads_started = 0;

// An asset whose source hash is the text's length, so that collisions are easy to make.
template <int Kind>
struct TextAsset {
  using Source = std::string;
  struct Load {
    int number;
  };
  static uint64_t hash_source(const std::string& source) { return source.size(); }
  static Load spawn_load(const std::string&, App&) { return Load{++loads_started}; }
};
using Icon = TextAsset<0>;
using Picture = TextAsset<1>;

TEST(AppAssetsTest, OneLoadPerAssetTypeAndSource) {
  TestApp test;
  AppMut app = test.borrow();
  loads_started = 0;
  Icon::Load& first = app->fetch_asset<Icon>("a.svg");
  // Compares addresses: the second fetch has to return the very same stored load, not an equal
  // one.
  EXPECT_EQ(&app->fetch_asset<Icon>("a.svg"), &first);
  EXPECT_EQ(loads_started, 1);

  EXPECT_NE(app->fetch_asset<Picture>("a.svg").number, first.number) << "another asset type, another load";
  EXPECT_EQ(loads_started, 2);
}

// "ab" and "cd" both hash to 2, so the hash alone cannot tell them apart. Fetching both again
// shows that the later load did not displace the earlier one.
TEST(AppAssetsTest, SourcesWhoseHashesCollideDoNotShareALoad) {
  TestApp test;
  AppMut app = test.borrow();
  loads_started = 0;
  int first = app->fetch_asset<Icon>("ab").number;
  int second = app->fetch_asset<Icon>("cd").number;
  EXPECT_NE(first, second);
  EXPECT_EQ(app->fetch_asset<Icon>("ab").number, first);
  EXPECT_EQ(app->fetch_asset<Icon>("cd").number, second);
  EXPECT_EQ(loads_started, 2);
}

TEST(AppAssetsTest, TheAppStartsWithAnHttpClientWithoutTransport) {
  TestApp test;
  std::shared_ptr<HttpClient> client = test.borrow()->http_client();
  EXPECT_EQ(client->user_agent(), std::nullopt);
  EXPECT_EQ(client->proxy(), std::nullopt);
  std::vector<HttpResponseFuture> requests;
  requests.push_back(client->send(HttpRequest{"GET", "https://example.invalid/", {}, {}, false}));
  requests.push_back(client->get("https://example.invalid/", "", true));
  requests.push_back(client->post_json("https://example.invalid/", "{}"));
  for (HttpResponseFuture& request : requests) {
    // The no-op waker would never prompt a second poll, so the error has to be ready at the first.
    Poll<base::Result<HttpResponse>> answer = request.poll(Waker::noop());
    ASSERT_TRUE(answer) << "fails at its first poll";
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().to_string(), "No HttpClient available");
  }
}

}  // namespace
}  // namespace brix
