#include "src/feeds/rss/title_from_url.h"

#include <gtest/gtest.h>

namespace kivora::rss {
namespace {

TEST(TitleFromUrlTest, HostAndLastSegment) {
  struct Case {
    const char* address;
    const char* title;
  };
  const Case cases[] = {
      {"https://a.b/feed", "a.b"},
      {"https://a.b/x/news.xml", "a.b / news.xml"},
      {"not a url", "not a url"},
      {"", ""},
      {"news.example/rss.xml", "news.example/rss.xml"},
      {"https://a.b", "a.b"},
      {"https://a.b/", "a.b"},
      {"https://A.B/Blog/Posts//", "a.b / Posts"},
      {"https://a.b/x/rss", "a.b"},
      {"https://a.b/x/rss.xml?page=2#top", "a.b"},
      {"https://a.b/atom.xml", "a.b"},
      {"https://a.b/index.xml", "a.b"},
      {"https://a.b/feeds/thumb.json", "a.b"},
      {"https://a.b/RSS", "a.b / RSS"},
      {"https://a.b/feed.json", "a.b / feed.json"},
      {"http://user:secret@a.b:8080/x/y", "a.b / y"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const Case& c : cases) EXPECT_EQ(title_from_url(c.address), c.title) << c.address;
}

}  // namespace
}  // namespace kivora::rss
