#include "src/core/feed/thumb_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/deployment/deployment.h"
#include "src/core/feed/feed_test_support.h"
#include "lib/json/json.h"

namespace kivora {
namespace {

using namespace testing_support;

const std::string kThumbHost(deployment::service_hosts.back());

constexpr std::string_view kDefaultChannel =
    R"({"uuid":"","name":"","title":null,"description":null,"favicon":null,"feed_url":"","aspect_ratios":[],)"
    R"("min_tier":null,"min_tier_name":null,"tags":[],"items":[]})";

// Every case holds on both roads: JSON text and a parsed value tree.
template <class T>
T read_both(const std::string& text) {
  T from_text = read_text<T>(text);
  EXPECT_EQ(read_tree<T>(text), from_text) << text;
  return from_text;
}

TEST(ThumbChannelTest, EmptyObjectIsTheDefaultChannelWrittenWithAllKeys) {
  auto channel = read_both<ThumbChannel>("{}");
  EXPECT_EQ(channel, ThumbChannel{});
  EXPECT_EQ(json::json_write_compact(channel), kDefaultChannel);
  EXPECT_EQ(read_both<ThumbChannel>("[]"), ThumbChannel{});
}

// What a document reads as: the default record with a change.
template <class T>
struct Reading {
  std::string document;
  void (*expected)(T&);
};

ThumbTag tag(std::string name, std::string title, std::optional<std::string> description, std::string color) {
  ThumbTag tag;
  tag.name = std::move(name);
  tag.title = std::move(title);
  tag.description = std::move(description);
  tag.color = std::move(color);
  return tag;
}

ThumbItem item(std::string thumb_url, std::string title) {
  ThumbItem item;
  item.thumb_url = std::move(thumb_url);
  item.title = std::move(title);
  return item;
}

TEST(ThumbChannelTest, OptionalTextsAndAddresses) {
  using C = ThumbChannel;
  const Reading<C> cases[] = {
      {R"({"min_tier":"3"})", [](C& c) { c.min_tier = "3"; }},
      {R"({"title":"","description":""})", [](C& c) { c.title = c.description = ""; }},
      {R"({"title":null,"min_tier_name":null})", [](C&) {}},
      {R"({"favicon":""})", [](C&) {}},
      {R"({"favicon":null})", [](C&) {}},
      {R"({"favicon":"   "})", [](C& c) { c.favicon = "   "; }},
      {R"({"favicon":"https://)" + kThumbHost + R"(/favicon/x.png?v=1"})", [](C& c) { c.favicon = "/favicon/x.png"; }},
      {R"({"favicon":"https://)" + kThumbHost + R"(:8443/favicon/x.png"})", [](C& c) { c.favicon = "/favicon/x.png"; }},
      {R"({"favicon":"https://other.test/favicon/x.png?v=1"})",
       [](C& c) { c.favicon = "https://other.test/favicon/x.png?v=1"; }},
      {R"({"favicon":"https://)" + kThumbHost + R"(/favicon"})", [](C& c) { c.favicon = "https://" + kThumbHost + "/favicon"; }},
      {R"({"favicon":"HTTPS://)" + kThumbHost + R"(/favicon/x.png"})",
       [](C& c) { c.favicon = "HTTPS://" + kThumbHost + "/favicon/x.png"; }},
      {R"({"feed_url":"https://)" + kThumbHost + R"(/images/feed.json"})",
       [](C& c) { c.feed_url = "https://" + kThumbHost + "/images/feed.json"; }},
      {R"({"aspect_ratios":["16:9","any text"]})", [](C& c) { c.aspect_ratios = {"16:9", "any text"}; }},
      {R"({"zz":{"a":[1,{"b":[null,{"c":{}}]}]},"uuid":"u","Name":"skipped"})", [](C& c) { c.uuid = "u"; }},
      {R"(["u","n","t","d","","f"])",
       [](C& c) {
         c.uuid = "u";
         c.name = "n";
         c.title = "t";
         c.description = "d";
         c.feed_url = "f";
       }},
  };
  for (const auto& c : cases) {
    ThumbChannel expected;
    c.expected(expected);
    EXPECT_EQ(read_both<ThumbChannel>(c.document), expected) << c.document;
  }
}

TEST(ThumbChannelTest, TagsAndItems) {
  auto channel = read_both<ThumbChannel>(
      R"({"tags":[{"name":"n","title":"t","color":"#f00"},["n2","t2",""]],)"
      R"("items":[{"thumb_url":null,"title":"a"},{"thumb_url":"","title":"b"},)"
      R"({"thumb_url":"http://)" +
      kThumbHost + R"(/images/a/b.jpg?w=1"},["/images/c.jpg"]]})");
  EXPECT_EQ(channel.tags, (std::vector<ThumbTag>{tag("n", "t", std::nullopt, "#f00"), tag("n2", "t2", "", "")}));
  EXPECT_EQ(channel.items,
            (std::vector<ThumbItem>{item("", "a"), item("", "b"), item("/images/a/b.jpg", ""), item("/images/c.jpg", "")}));
  EXPECT_EQ(json::json_write_compact(channel.items[0]), R"({"thumb_url":"","title":"a"})");
  EXPECT_EQ(json::json_write_compact(channel.tags[0]), R"({"name":"n","title":"t","description":null,"color":"#f00"})");
}

TEST(ThumbChannelTest, WrittenChannelReadsBackUnchanged) {
  ThumbChannel channel{
      .uuid = "c-1",
      .name = "daily",
      .title = "",
      .description = "Wallpapers \"daily\"\t",
      .favicon = "/favicon/c-1.png",
      .feed_url = "https://feeds.test/c-1.json",
      .aspect_ratios = {"16:9", "9:16"},
      .min_tier = "plus",
      .min_tier_name = "Plus",
      .tags = {tag("new", "New", std::nullopt, "#00ff00")},
      .items = {item("/images/1.jpg", "一"), item("", "")},
  };
  std::string text = json::json_write_compact(channel);
  EXPECT_EQ(text,
            R"({"uuid":"c-1","name":"daily","title":"","description":"Wallpapers \"daily\"\t",)"
            R"("favicon":"/favicon/c-1.png","feed_url":"https://feeds.test/c-1.json","aspect_ratios":["16:9","9:16"],)"
            R"("min_tier":"plus","min_tier_name":"Plus","tags":[{"name":"new","title":"New","description":null,)"
            R"("color":"#00ff00"}],"items":[{"thumb_url":"/images/1.jpg","title":"一"},{"thumb_url":"","title":""}]})");
  EXPECT_EQ(read_both<ThumbChannel>(text), channel);
}

TEST(ThumbChannelTest, BadDocuments) {
  expect_read_errors<ThumbChannel>({
      {R"(null)", "invalid type: null, expected struct ThumbChannel", ""},
      {R"("c")", R"(invalid type: string "c", expected struct ThumbChannel)", ""},
      {R"({"min_tier":3})", "invalid type: integer `3`, expected a string", ""},
      {R"({"uuid":null})", "invalid type: null, expected a string", ""},
      {R"({"feed_url":1.5})", "invalid type: floating point `1.5`, expected a string", ""},
      {R"({"title":false})", "invalid type: boolean `false`, expected a string", ""},
      {R"({"favicon":{}})", "invalid type: map, expected a string", ""},
      {R"({"tags":null})", "invalid type: null, expected a sequence", ""},
      {R"({"items":"x"})", R"(invalid type: string "x", expected a sequence)", ""},
      {R"({"aspect_ratios":{}})", "invalid type: map, expected a sequence", ""},
      {R"({"aspect_ratios":["16:9",null]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{},null]})", "invalid type: null, expected struct ThumbItem", ""},
      {R"({"tags":["x"]})", R"(invalid type: string "x", expected struct ThumbTag)", ""},
      {R"({"tags":[{"color":null}]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{"thumb_url":7}]})", "invalid type: integer `7`, expected a string", ""},
      {R"({"items":[{"title":null}]})", "invalid type: null, expected a string", ""},
      {R"(["u","n",null,null,null,"f",[],null,null,[],[],"extra"])", "trailing characters",
       "invalid length 12, expected fewer elements in array"},
      {R"({"tags":[["n","t",null,"c",1]]})", "trailing characters", "invalid length 5, expected fewer elements in array"},
  });
}

TEST(ThumbChannelTest, RepeatedKeyFailsInTextEvenWithEqualValues) {
  EXPECT_EQ(text_error<ThumbChannel>(R"({"uuid":"a","uuid":"a"})"), "duplicate field `uuid` at line 1 column 18");
  EXPECT_EQ(text_error_message<ThumbChannel>(R"({"items":[{"title":"a","title":"b"}]})"), "duplicate field `title`");
  // A parsed tree has already kept the last value.
  EXPECT_EQ(read_tree<ThumbChannel>(R"({"uuid":"a","uuid":"b"})").uuid, "b");
}

TEST(ThumbChannelTest, ErrorsInTextCarryTheirPosition) {
  EXPECT_EQ(text_error<ThumbChannel>("{\n  \"min_tier\": 3\n}"),
            "invalid type: integer `3`, expected a string at line 2 column 15");
  EXPECT_EQ(text_error<ThumbChannel>(R"({"items":[null]})"),
            "invalid type: null, expected struct ThumbItem at line 1 column 14");
}

TEST(ThumbChannelTest, ListsFromAValueTree) {
  EXPECT_EQ(read_tree<std::vector<ThumbChannel>>("[]"), std::vector<ThumbChannel>{});
  EXPECT_EQ(read_tree<std::vector<ThumbTag>>(R"([{"name":"a"},["b","B"]])"),
            (std::vector<ThumbTag>{tag("a", "", std::nullopt, ""), tag("b", "B", std::nullopt, "")}));
  EXPECT_EQ(tree_error<std::vector<ThumbItem>>("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(tree_error<std::vector<ThumbItem>>("{}"), "invalid type: map, expected a sequence");
  EXPECT_EQ(tree_error<std::vector<ThumbItem>>(R"([{"title":"a"},1,null])"),
            "invalid type: integer `1`, expected struct ThumbItem");
}

}  // namespace
}  // namespace kivora
