#include "src/feeds/rss/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::rss {
namespace {

TEST(WebAddressTest, Resolving) {
  struct Case {
    const char* base;
    const char* reference;
    const char* resolved;
  };
  const Case cases[] = {
      {"https://a.example/x/feed.xml", "img/a.jpg", "https://a.example/x/img/a.jpg"},
      {"https://a.example/x/feed.xml", "/root.png", "https://a.example/root.png"},
      {"https://a.example/x/feed.xml", "../up.png", "https://a.example/up.png"},
      {"https://a.example/x/feed.xml", "//cdn.example/z.png", "https://cdn.example/z.png"},
      {"https://a.example/x/feed.xml", "?page=2", "https://a.example/x/feed.xml?page=2"},
      {"https://a.example/x/feed.xml", " a b.jpg ", "https://a.example/x/a%20b.jpg"},
      {"https://a.example/x/feed.xml", "c%20d.jpg", "https://a.example/x/c%20d.jpg"},
      {"https://a.example/x/feed.xml", "HTTPS://Up.example/A", "https://Up.example/A"},
      {"https://a.example/x/feed.xml", "http://b.example/ kept as given", "http://b.example/ kept as given"},
      {"", "https://b.example/a.jpg", "https://b.example/a.jpg"},
      {"https://a.example/x/feed.xml", "data:image/png;base64,AAAA", ""},
      {"https://a.example/x/feed.xml", "javascript:alert(1)", ""},
      {"https://a.example/x/feed.xml", "ftp://b.example/a.jpg", ""},
      {"https://a.example/x/feed.xml", "", ""},
      {"", "a.jpg", ""},
      {"mailto:x@y.example", "a.jpg", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_web_address(c.base, c.reference).value_or(""), c.resolved) << c.base << " + " << c.reference;
  }
}

TEST(WebAddressTest, Parsing) {
  auto parsed = parse_address("HTTPS://User:Pw@News.Example:8443/a/b?c=d#e");
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  EXPECT_EQ(parsed->scheme, "https");
  EXPECT_EQ(parsed->host, "news.example");
  EXPECT_EQ(parsed->path, "/a/b");
  EXPECT_EQ(parsed->without_fragment, "https://User:Pw@news.example:8443/a/b?c=d");

  EXPECT_FALSE(parse_address("no scheme"));
  auto no_host = parse_address("http://");
  ASSERT_FALSE(no_host);
  EXPECT_NE(no_host.error().kind<MissingHost>(), nullptr);
}

}  // namespace
}  // namespace kivora::rss
