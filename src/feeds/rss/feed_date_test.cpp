#include "src/feeds/rss/feed_date.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::rss {
namespace {

std::string read_date(std::string_view text) {
  auto date = parse_feed_date(text);
  return date ? json::format_rfc3339(*date) : "none";
}

TEST(FeedDateTest, Rfc822AndItsVariants) {
  struct Case {
    const char* text;
    const char* utc;
  };
  const Case cases[] = {
      {"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
      {"Tue, 10 Jun 2003 04:00:00 +0200", "2003-06-10T02:00:00Z"},
      {"Tue, 10 Jun 2003 04:00:00 -0430", "2003-06-10T08:30:00Z"},
      {"Tue, 10 Jun 2003 04:00:00 +02:00", "2003-06-10T02:00:00Z"},
      {"10 Jun 2003 04:00:00 UT", "2003-06-10T04:00:00Z"},
      {"Tuesday, 10 June 2003 04:00 EDT", "2003-06-10T08:00:00Z"},
      {"Wed, 10 Jun 2003 04:00:00 PST", "2003-06-10T12:00:00Z"},
      {"mon, 1 jan 24 23:59:59 z", "2024-01-01T23:59:59Z"},
      {"Fri, 31 Dec 99 12:00:00 GMT", "1999-12-31T12:00:00Z"},
      {"10-Jun-2003 04:00:00 CEST", "2003-06-10T02:00:00Z"},
      {"Tue, 10 Jun 2003", "2003-06-10T00:00:00Z"},
      {"Tue, 10 Jun 2003 04:00:00", "2003-06-10T04:00:00Z"},
      {"Tue, 10 Jun 2003 04:00:00 XYZ", "2003-06-10T04:00:00Z"},
      {"Tue, 10 Jun 2003 04:00:00 GMT+0100", "2003-06-10T03:00:00Z"},
      {"  Tue, 10 Jun 2003 04:00:00.250 +0000  ", "2003-06-10T04:00:00Z"},
      {"Tue, 31 Jun 2003 04:00:00 GMT", "none"},
      {"Tue, 10 Foo 2003 04:00:00 GMT", "none"},
      {"Tue, 10 Jun 2003 25:00:00 GMT", "none"},
      {"yesterday", "none"},
      {"", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_date(c.text), c.utc) << c.text;
}

TEST(FeedDateTest, Rfc3339AndTheW3cProfile) {
  struct Case {
    const char* text;
    const char* utc;
  };
  const Case cases[] = {
      {"2024-05-01T10:00:00+02:00", "2024-05-01T08:00:00Z"},
      {"2024-05-01T10:00:00.5Z", "2024-05-01T10:00:00.500Z"},
      {"2024-05-01T10:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00-05:00", "2024-05-01T15:00:00Z"},
      {"2024-05-01T10:00:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01 10:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01", "2024-05-01T00:00:00Z"},
      {"2024-13-01", "none"},
      {"2024-05-01T", "none"},
      {"2024-05-01Tnoon", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_date(c.text), c.utc) << c.text;
}

}  // namespace
}  // namespace kivora::rss
