#include "src/feeds/sync/check_feed_url.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::sync {
namespace {

std::string check(std::string_view text) {
  auto checked = check_feed_url(text);
  return checked ? *checked : "error: " + checked.error().to_string();
}

TEST(CheckFeedUrlTest, NormalisedOrRefused) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"https://news.example/feed.xml", "https://news.example/feed.xml"},
      {"  \thttps://news.example/feed.xml\n", "https://news.example/feed.xml"},
      {"HTTPS://News.Example/Feed.xml#latest", "https://news.example/Feed.xml"},
      {"http://news.example:8080/a?b=c", "http://news.example:8080/a?b=c"},
      {"https://news.example", "https://news.example/"},
      {"", "error: empty feed URL"},
      {"   ", "error: empty feed URL"},
      {"ftp://files.example/feed.xml", "error: unsupported URL scheme 'ftp'"},
      {"file:///etc/passwd", "error: unsupported URL scheme 'file'"},
      {"http://", "error: missing URL host"},
      {"http://:80/feed", "error: missing URL host"},
      {"news.example/feed.xml", "error: Bad scheme"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.text), c.result) << c.text;
}

}  // namespace
}  // namespace kivora::sync
