#include "src/service/net/check_status.h"

#include <gtest/gtest.h>

#include "src/service/net/errors.h"
#include "src/service/net/redact_url.h"

namespace kivora::net {
namespace {

enum class Kind { Success, NotFound, Locked, Busy, Permanent, Plain };

Kind kind_of(const base::Result<void>& result) {
  if (result.ok()) return Kind::Success;
  const base::Error& error = result.error();
  if (error.kind<NotFound>()) return Kind::NotFound;
  if (error.kind<Locked>()) return Kind::Locked;
  if (error.kind<Busy>()) return Kind::Busy;
  if (error.kind<Permanent>()) return Kind::Permanent;
  return Kind::Plain;
}

TEST(CheckStatusTest, SortsStatusesIntoKinds) {
  struct Case {
    uint16_t status;
    Kind kind;
    const char* text;
  };
  const Case cases[] = {
      {200, Kind::Success, ""},
      {204, Kind::Success, ""},
      {299, Kind::Success, ""},
      {401, Kind::Locked, "members only"},
      {403, Kind::Locked, "members only"},
      {404, Kind::NotFound, "not found"},
      {429, Kind::Busy, "HTTP 429 Too Many Requests"},
      {503, Kind::Busy, "HTTP 503 Service Unavailable"},
      {408, Kind::Plain, "HTTP 408 Request Timeout"},
      {500, Kind::Plain, "HTTP 500 Internal Server Error"},
      {502, Kind::Plain, "HTTP 502 Bad Gateway"},
      {304, Kind::Plain, "HTTP 304 Not Modified"},
      {301, Kind::Plain, "HTTP 301 Moved Permanently"},
      {599, Kind::Plain, "HTTP 599 <unknown status code>"},
      {400, Kind::Permanent, "HTTP 400 Bad Request"},
      {410, Kind::Permanent, "HTTP 410 Gone"},
      {418, Kind::Permanent, "HTTP 418 I'm a teapot"},
      {423, Kind::Permanent, "HTTP 423 Locked"},  // not the members-only kind
      {499, Kind::Permanent, "HTTP 499 <unknown status code>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ResponseHead head;
    head.status = c.status;
    auto result = check_status(head);
    EXPECT_EQ(kind_of(result), c.kind);
    if (!result.ok()) {
      EXPECT_EQ(result.error().to_string(), c.text);
    }
  }
}

TEST(CheckStatusTest, BusyCarriesItsRetryAfter) {
  ResponseHead head;
  head.status = 503;
  head.headers.add("Retry-After", "120");
  auto busy = check_status(head);
  ASSERT_NE(busy.error().kind<Busy>(), nullptr);
  EXPECT_EQ(busy.error().kind<Busy>()->status, 503);
  EXPECT_EQ(busy.error().kind<Busy>()->after, std::optional<uint64_t>(120));

  head.status = 429;
  head.headers = Headers();
  EXPECT_EQ(check_status(head).error().kind<Busy>()->after, std::nullopt);
}

TEST(CheckStatusTest, ParsesRetryAfterSecondsOnly) {
  struct Case {
    const char* value;
    std::optional<uint64_t> seconds;
  };
  const Case cases[] = {
      {"120", 120},
      {"0", 0},
      {"  7\t", 7},
      {"+5", 5},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++5", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"5 s", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"5\x7f", std::nullopt},
      {"\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_retry_after(c.value), c.seconds);
  }
}

TEST(CheckStatusTest, KeepsOnlyVisibleEntityTags) {
  EXPECT_EQ(visible_header_value("W/\"abc\""), std::optional<std::string>("W/\"abc\""));
  EXPECT_EQ(visible_header_value(""), std::optional<std::string>(""));
  EXPECT_EQ(visible_header_value("a\tb"), std::optional<std::string>("a\tb"));
  EXPECT_EQ(visible_header_value("\"caf\xc3\xa9\""), std::nullopt);
  EXPECT_EQ(visible_header_value(std::nullopt), std::nullopt);
}

TEST(RedactUrlTest, DropsUserAndPassword) {
  EXPECT_EQ(redact_url("https://user:secret@example.com/feed?x=1"), "https://example.com/feed?x=1");
  EXPECT_EQ(redact_url("http://user@example.com"), "http://example.com");
  EXPECT_EQ(redact_url("https://example.com/a@b"), "https://example.com/a@b");
  EXPECT_EQ(redact_url("https://example.com/?q=a@b"), "https://example.com/?q=a@b");
  EXPECT_EQ(redact_url("not a url"), "not a url");
}

}  // namespace
}  // namespace kivora::net
