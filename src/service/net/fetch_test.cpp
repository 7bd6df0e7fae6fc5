#include "src/service/net/fetch.h"

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/testing/log_level.h"
#include "host/shell/testing/recording_logger.h"
#include "src/service/net/errors.h"
#include "src/service/net/test_server.h"
#include "src/runtime/runtime.h"

namespace kivora::net {
namespace {

using namespace std::chrono_literals;
using testing::Script;
using testing::TestServer;

// The net module's lines since the last call, from the recorder the test program's other tests
// share: the first logger a process installs stays its logger.
std::vector<std::string> take_net_lines() {
  std::vector<std::string> lines;
  for (std::string& line : host::shell::testing::RecordingLogger::installed().take_lines()) {
    if (line.find(" kivora::net: ") != std::string::npos) lines.push_back(std::move(line));
  }
  return lines;
}

// Stands in for the account client: a bearer token for addresses under /m/.
class FakeAuthorizer : public Authorizer {
 public:
  rt::Async<base::Result<Request>> authorize(Request request) override {
    if (request.url.find("/m/") == std::string::npos) co_return request;
    if (signed_out) co_return locked_error();
    request.headers.set("Authorization", "Bearer token-1");
    co_return request;
  }
  rt::Async<void> forget_access_token() override {
    ++forgotten;
    co_return;
  }

  bool signed_out = false;
  std::atomic<int> forgotten{0};
};

base::Result<std::string> keep_body(std::string body) { return body; }

class FetchTest : public ::testing::Test {
 protected:
  // The retry lines are debug lines; the level goes back for the program's later tests.
  FetchTest() {
    take_net_lines();
    clock_->set_auto_advance(true);
    net_.client = HttpClient::create(standard_client_profile()).take();
    net_.download_client = net_.client;
    net_.limiter = Limiter::create(2);
    net_.account = authorizer_;
  }

  FetchSpec spec(std::string url, uint32_t attempts = 3) {
    FetchSpec spec;
    spec.client = net_.client;
    spec.url = std::move(url);
    spec.attempts = attempts;
    return spec;
  }

  base::Result<FetchOutcome<std::string>> fetch(FetchSpec spec) {
    return runtime_->handle()
        .block_on([](NetClients net, FetchSpec spec) -> rt::Async<base::Result<FetchOutcome<std::string>>> {
          co_return co_await fetch_with_retry(std::move(net), std::move(spec), &keep_body);
        }(net_, std::move(spec)))
        .take();
  }

  std::vector<rt::Duration> waits() const { return clock_->sleeps(); }

  base::testing::ScopedLogLevel debug_lines_{base::log::Level::Debug};
  std::shared_ptr<rt::ManualClock> clock_ = std::make_shared<rt::ManualClock>();
  std::unique_ptr<rt::Runtime> runtime_ = rt::Runtime::create({clock_, 2}).take();
  std::shared_ptr<FakeAuthorizer> authorizer_ = std::make_shared<FakeAuthorizer>();
  NetClients net_;
};

TEST_F(FetchTest, FinalKindsEndAtOnceUnderTheAddress) {
  struct Case {
    int status;
    const char* text;
    bool locked;
  };
  for (const Case& c : {Case{404, "not found", false}, Case{401, "members only", true},
                        Case{403, "members only", true}, Case{418, "HTTP 418 I'm a teapot", false}}) {
    SCOPED_TRACE(c.status);
    TestServer server;
    Script script(server, "/feed", {{c.status}});
    server.start();
    authorizer_->forgotten = 0;
    auto got = fetch(spec(server.url("/feed")));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().to_string(), "GET " + server.url("/feed") + ": " + c.text);
    EXPECT_EQ(got.error().kind<NotFound>() != nullptr, c.status == 404);
    EXPECT_EQ(got.error().kind<Locked>() != nullptr, c.locked);
    EXPECT_EQ(authorizer_->forgotten, c.locked ? 1 : 0) << "a final Locked forgets the token";
    EXPECT_EQ(script.seen().size(), 1u);
    EXPECT_TRUE(waits().empty());
  }
}

TEST_F(FetchTest, ServerErrorsAreRepeatedWithDoublingWaits) {
  TestServer server;
  Script script(server, "/feed", {{500}});
  server.start();
  auto got = fetch(spec(server.url("/feed"), 3));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string(), "GET " + server.url("/feed") + ": HTTP 500 Internal Server Error");
  EXPECT_EQ(script.seen().size(), 3u);
  EXPECT_EQ(waits(), (std::vector<rt::Duration>{1s, 2s}));
  EXPECT_EQ(take_net_lines(),
            (std::vector<std::string>{
                "DEBUG kivora::net: attempt 1 failed, retrying in 1s: HTTP 500 Internal Server Error",
                "DEBUG kivora::net: attempt 2 failed, retrying in 2s: HTTP 500 Internal Server Error"}));

  Script images(server, "/image", {{502}, {502}, {502}, {200, "png"}});
  auto image = fetch(spec(server.url("/image"), 4));
  ASSERT_TRUE(image.ok()) << image.error().to_string();
  EXPECT_EQ(std::get<Fetched<std::string>>(*image).payload, "png");
  EXPECT_EQ(waits(), (std::vector<rt::Duration>{1s, 2s, 1s, 2s, 4s}));
}

TEST_F(FetchTest, RetryAfterStretchesTheWaitUpToAMinute) {
  struct Case {
    int status;
    const char* retry_after;
    std::vector<rt::Duration> waits;
  };
  const Case cases[] = {
      {503, "120", {60s, 60s}},
      {503, "5", {5s, 5s}},
      {503, "0", {1s, 2s}},
      {503, "Wed, 21 Oct 2015 07:28:00 GMT", {1s, 2s}},
      {429, nullptr, {1s, 2s}},
      {429, "3", {3s, 3s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retry_after ? c.retry_after : "none");
    auto clock = std::make_shared<rt::ManualClock>();
    clock->set_auto_advance(true);
    auto runtime = rt::Runtime::create({clock, 1}).take();
    TestServer server;
    Script::Answer busy{c.status};
    if (c.retry_after) busy.headers.emplace_back("Retry-After", c.retry_after);
    Script script(server, "/feed", {busy});
    server.start();
    auto got = runtime->handle()
                   .block_on(fetch_with_retry(net_, spec(server.url("/feed"), 3), &keep_body))
                   .take();
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().kind<Busy>(), nullptr);
    EXPECT_EQ(clock->sleeps(), c.waits);
  }
}

TEST_F(FetchTest, BusyThenSuccessWaitsForTheHint) {
  TestServer server;
  Script::Answer busy{503, "", {{"retry-after", "5"}}};
  Script script(server, "/import", {busy, busy, {200, "<rss/>"}});
  server.start();
  auto got = fetch(spec(server.url("/import"), 3));
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(script.seen().size(), 3u);
  EXPECT_EQ(waits(), (std::vector<rt::Duration>{5s, 5s}));
}

TEST_F(FetchTest, ConditionalFetchSendsTheTagAndKeepsTheNewOne) {
  TestServer server;
  Script unchanged(server, "/same", {{304}});
  Script changed(server, "/changed", {{200, "new body", {{"ETag", "\"v2\""}}}});
  Script odd_tag(server, "/odd", {{200, "body", {{"ETag", "\"caf\xc3\xa9\""}}}});
  server.start();

  FetchSpec same = spec(server.url("/same"));
  same.conditional = true;
  same.entity_tag = "W/\"v1\"";
  auto not_modified = fetch(same);
  ASSERT_TRUE(not_modified.ok()) << not_modified.error().to_string();
  EXPECT_TRUE(std::holds_alternative<NotModified>(*not_modified));
  ASSERT_EQ(unchanged.seen().size(), 1u);
  EXPECT_EQ(unchanged.seen()[0].if_none_match, "W/\"v1\"");

  FetchSpec fresh = spec(server.url("/changed"));
  fresh.conditional = true;
  auto fetched = fetch(fresh);
  ASSERT_TRUE(fetched.ok());
  const auto& body = std::get<Fetched<std::string>>(*fetched);
  EXPECT_EQ(body.payload, "new body");
  EXPECT_EQ(body.entity_tag, std::optional<std::string>("\"v2\""));
  EXPECT_FALSE(changed.seen()[0].has_if_none_match) << "no stored tag, no header";

  FetchSpec odd = spec(server.url("/odd"));
  odd.conditional = true;
  auto untagged = fetch(odd);
  ASSERT_TRUE(untagged.ok());
  EXPECT_EQ(std::get<Fetched<std::string>>(*untagged).entity_tag, std::nullopt);

  auto unconditional = fetch(spec(server.url("/same"), 1));
  ASSERT_FALSE(unconditional.ok()) << "an unconditional fetch takes 304 as an error";
  EXPECT_EQ(unconditional.error().to_string(),
            "GET " + server.url("/same") + ": HTTP 304 Not Modified");
}

TEST_F(FetchTest, UnusableAddressesAreRepeatedToTheLimit) {
  for (const char* url : {"http://[::1", "ftp://127.0.0.1/feed"}) {
    SCOPED_TRACE(url);
    auto clock_before = waits().size();
    auto got = fetch(spec(url, 3));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().outermost(), std::string("GET ") + url);
    EXPECT_EQ(waits().size() - clock_before, 2u);
  }
}

TEST_F(FetchTest, MembersOnlyAddressesAreAuthorised) {
  TestServer server;
  Script members(server, "/m/feed", {{200, "secret feed"}});
  Script open(server, "/feed", {{200, "open feed"}});
  server.start();
  ASSERT_TRUE(fetch(spec(server.url("/m/feed"))).ok());
  ASSERT_TRUE(fetch(spec(server.url("/feed"))).ok());
  EXPECT_EQ(members.seen()[0].authorization, "Bearer token-1");
  EXPECT_EQ(open.seen()[0].authorization, "");

  authorizer_->signed_out = true;
  auto locked = fetch(spec(server.url("/m/feed")));
  ASSERT_FALSE(locked.ok());
  EXPECT_NE(locked.error().kind<Locked>(), nullptr);
  EXPECT_EQ(members.seen().size(), 1u) << "no request without authorisation, no repeat";
}

TEST_F(FetchTest, BodyStepFailuresThatArePermanentAreNotRepeated) {
  TestServer server;
  Script script(server, "/bundle", {{200, "{not json"}});
  server.start();
  auto step = [](std::string body) -> base::Result<int> {
    return permanent_error("invalid JSON: " + body);
  };
  auto got = runtime_->handle()
                 .block_on(fetch_with_retry(net_, spec(server.url("/bundle")), step))
                 .take();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string(), "GET " + server.url("/bundle") + ": invalid JSON: {not json");
  EXPECT_EQ(script.seen().size(), 1u);
}

TEST_F(FetchTest, NoPermitIsHeldBetweenAttempts) {
  clock_->set_auto_advance(false);
  net_.limiter = Limiter::create(1);
  TestServer server;
  Script script(server, "/feed", {{500}, {200, "ok"}});
  server.start();
  auto task = runtime_->handle().spawn(fetch_with_retry(net_, spec(server.url("/feed")), &keep_body));
  while (clock_->sleeping() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(net_.limiter->active(), 0u);
  clock_->advance(1s);
  auto got = runtime_->handle().block_on(task.join()).take().take();
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(net_.limiter->active(), 0u);
}

}  // namespace
}  // namespace kivora::net
