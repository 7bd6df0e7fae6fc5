#include "src/core/store/state.h"

#include <string>

#include <gtest/gtest.h>

#include "lib/json/json.h"

namespace kivora {
namespace {

using json::json_read_document;
using json::json_write_compact;

// The telemetry object's own bytes are pinned by its test.
std::string default_state_bytes() {
  return R"({"thumb":null,"thumb_url":"","channels":{},"external_thumbs":{},"etags":{},"files":{},)"
         R"("shown":{},"current":null,"last_refresh":null,"account":null,"custom_subscriptions":[],)"
         R"("custom_catalog":null,"telemetry":)" +
         json_write_compact(TelemetryState{}) + "}";
}

std::string read_error(std::string_view text) {
  auto read = json_read_document<State>(text);
  return read.ok() ? "read" : read.error().to_string();
}

// One entry in every key, with values that survive a round trip unchanged.
State full_state() {
  State state;
  state.thumb.emplace().language = "en";
  state.thumb->sources().emplace_back().name = "bbc";
  state.thumb_url = "https://example.org/feeds/thumb.json";

  CachedChannel& channel = state.channels["c-1"];
  channel.url = "https://example.org/c/1.json";
  channel.feed.title = "Channel one";
  channel.feed.uuid = "c-1";
  FeedItem& item = channel.feed.items.emplace_back();
  item.id = "i-1";
  item.title = "Item";
  item.content_text = "News";
  item.date_published = json::UtcTime{1714552200, 0};
  item.image = "https://example.org/i/1.jpg";

  CachedExternalThumb& external = state.external_thumbs["ext_0123456789abcdef"];
  external.url = "https://other.example/thumb.json";
  external.title = "Other";
  state.etags["https://example.org/c/1.json"] = "\"abc\"";
  state.files["https://example.org/i/1.jpg"] = CachedFile{"20240501/0a1b.jpg", json::UtcTime{1714552200, 0}};
  state.shown["i-1"] = 4294967295;
  state.current = "i-1";
  state.last_refresh = RefreshResult{json::UtcTime{1714552260, 0}, 3, 2};
  state.account.emplace().email = "a@example.org";
  state.custom_subscriptions.emplace_back().id = 5000000000;
  state.custom_catalog.emplace().aspect_ratios = {"16:9"};
  state.telemetry.rotations = 12;
  return state;
}

TEST(StateTest, DefaultStateIsWrittenAsThirteenKeysInOrder) {
  EXPECT_EQ(json_write_compact(State{}), default_state_bytes());
  EXPECT_EQ(json_read_document<State>("{}").value(), State{});
}

TEST(StateTest, FullStateRoundTrips) {
  const State state = full_state();
  auto read = json_read_document<State>(json_write_compact(state));
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(*read, state);
}

TEST(StateTest, NullIsAbsentForOptionalKeysOnly) {
  EXPECT_EQ(json_read_document<State>(
                R"({"thumb":null,"current":null,"last_refresh":null,"account":null,"custom_catalog":null})")
                .value(),
            State{});
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"thumb_url":null})", "invalid type: null, expected a string at line 1 column 17"},
      {R"({"channels":null})", "invalid type: null, expected a map at line 1 column 16"},
      {R"({"external_thumbs":null})", "invalid type: null, expected a map at line 1 column 23"},
      {R"({"etags":null})", "invalid type: null, expected a map at line 1 column 13"},
      {R"({"files":null})", "invalid type: null, expected a map at line 1 column 13"},
      {R"({"shown":null})", "invalid type: null, expected a map at line 1 column 13"},
      {R"({"custom_subscriptions":null})", "invalid type: null, expected a sequence at line 1 column 28"},
      {R"({"telemetry":null})", "invalid type: null, expected struct TelemetryState at line 1 column 17"},
      {R"({"files":{"a":null}})", "invalid type: null, expected struct CachedFile at line 1 column 18"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(StateTest, ShownCountsAreUnsigned32Bit) {
  EXPECT_EQ(json_read_document<State>(R"({"shown":{"a":4294967295}})")->shown.at("a"), 4294967295u);
  EXPECT_EQ(read_error(R"({"shown":{"a":4294967296}})"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 24");
  EXPECT_EQ(read_error(R"({"shown":{"a":-1})"), "invalid value: integer `-1`, expected u32 at line 1 column 16");
}

TEST(StateTest, DocumentLevelRules) {
  EXPECT_EQ(read_error(R"({"thumb":null,"thumb":null})"), "duplicate field `thumb` at line 1 column 21");
  EXPECT_EQ(read_error("[]"), "read");
  EXPECT_EQ(read_error("[null,\"u\"]"), "read");
  EXPECT_EQ(json_read_document<State>("[null,\"u\"]")->thumb_url, "u");
  EXPECT_EQ(read_error(R"([null,"",{},{},{},{},{},null,null,null,[],null,{},1])"),
            "trailing characters at line 1 column 51");
  EXPECT_EQ(read_error("3"), "invalid type: integer `3`, expected struct State at line 1 column 1");

  // An unknown key is read over and not written back.
  auto read = json_read_document<State>(R"({"version":{"any":[1,"two",null]},"current":"x"})");
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(read->current, "x");
  EXPECT_EQ(json_write_compact(*read).find("version"), std::string::npos);
}

TEST(StateTest, SnapshotsAreNumberedFromOneInOrder) {
  State state;
  StateSnapshot first = store::serialize_state(state);
  EXPECT_EQ(first.generation, 1u);
  EXPECT_EQ(first.bytes, default_state_bytes());
  state.current = "x";
  StateSnapshot second = store::serialize_state(state);
  EXPECT_EQ(second.generation, 2u);
  EXPECT_EQ(state.generation, 2u);
  EXPECT_EQ(json_read_document<State>(second.bytes)->current, "x");
  // Read back, a state starts counting again.
  EXPECT_EQ(json_read_document<State>(second.bytes)->generation, 0u);
}

}  // namespace
}  // namespace kivora
