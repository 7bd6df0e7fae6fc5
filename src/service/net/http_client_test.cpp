#include "src/service/net/http_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "host/shell/testing/eventually.h"
#include "src/service/net/errors.h"
#include "src/service/net/net_clients.h"
#include "src/service/net/test_server.h"
#include "src/runtime/runtime.h"

namespace kivora::net {
namespace {

using namespace std::chrono_literals;
using testing::SelfSignedCertificate;
using testing::StallingServer;
using testing::TestServer;

struct Exchange {
  ResponseHead head;
  std::string body;
};

class HttpClientTest : public ::testing::Test {
 protected:
  base::Result<Exchange> exchange(std::shared_ptr<HttpClient> client, Request request) {
    auto outcome = runtime_->handle().block_on(
        [](std::shared_ptr<HttpClient> client, Request request) -> rt::Async<base::Result<Exchange>> {
          auto sent = co_await client->send(std::move(request));
          if (!sent.ok()) co_return std::move(sent).error();
          Response response = std::move(sent).take();
          auto body = co_await response.body();
          if (!body.ok()) co_return std::move(body).error();
          co_return Exchange{response.head(), std::move(body).take()};
        }(std::move(client), std::move(request)));
    return std::move(outcome).take();
  }

  base::Result<Exchange> get(std::shared_ptr<HttpClient> client, std::string url) {
    Request request;
    request.url = std::move(url);
    return exchange(std::move(client), std::move(request));
  }

  static std::shared_ptr<HttpClient> client(ClientProfile profile = standard_client_profile()) {
    return HttpClient::create(std::move(profile)).take();
  }

  std::unique_ptr<rt::Runtime> runtime_ = rt::Runtime::create().take();
};

TEST_F(HttpClientTest, SendsTheUserAgentAndReusesTheConnection) {
  TestServer server;
  server.keep_connections_open();
  std::vector<int> client_ports;
  std::mutex mutex;
  server.server().Get("/feed", [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex);
      client_ports.push_back(request.remote_port);
    }
    response.set_header("ETag", "\"v1\"");
    response.set_content(request.get_header_value("User-Agent"), "text/plain");
  });
  server.start();
  auto shared = client();

  for (int i = 0; i < 2; ++i) {
    auto got = get(shared, server.url("/feed"));
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(got->head.status, 200);
    EXPECT_EQ(got->body, "kivora-windows/0.1.10");
    EXPECT_EQ(got->head.headers.get("etag"), std::optional<std::string_view>("\"v1\""));
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(client_ports.size(), 2u);
  EXPECT_EQ(client_ports[0], client_ports[1]) << "the second request reuses the connection";
}

TEST_F(HttpClientTest, SendsMethodsHeadersAndBodies) {
  TestServer server;
  server.server().Patch("/subs/7", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.method + " " + request.get_header_value("Content-Type") + " " +
                             request.body,
                         "text/plain");
  });
  server.start();
  Request request;
  request.method = "PATCH";
  request.url = server.url("/subs/7");
  request.headers.set("Content-Type", "application/json");
  request.body = R"({"enabled":true})";
  auto got = exchange(client(), std::move(request));
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(got->body, R"(PATCH application/json {"enabled":true})");
}

TEST_F(HttpClientTest, TrustsOnlyTheCertificatesItIsGiven) {
  SelfSignedCertificate certificate;
  TestServer server(certificate);
  server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure", "text/plain");
  });
  server.start();

  ClientProfile trusting = standard_client_profile();
  trusting.trusted_certificates_pem = certificate.pem();
  auto got = get(client(trusting), server.url("/"));
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(got->body, "secure");

  auto refused = get(client(), server.url("/"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().outermost(), "error sending request");
  EXPECT_NE(refused.error().to_string().find("certificate"), std::string::npos)
      << refused.error().to_string();
}

// An option curl refuses (here a user agent over its 8 MB limit for texts) stops the request
// before it is sent, rather than sending it without the option.
TEST_F(HttpClientTest, AnOptionCurlRefusesStopsTheRequest) {
  TestServer server;
  std::atomic<int> requests{0};
  server.server().Get("/", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content("sent", "text/plain");
  });
  server.start();
  ClientProfile oversized = standard_client_profile();
  oversized.user_agent = std::string(9'000'000, 'k');
  auto got = get(client(oversized), server.url("/"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().outermost(), "set up the HTTP transfer");
  EXPECT_EQ(requests, 0);
}

TEST_F(HttpClientTest, FollowsRedirectsButNotForEver) {
  TestServer server;
  server.server().Get("/old", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/new");
  });
  server.server().Get("/new", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("moved here", "text/plain");
  });
  server.server().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/loop");
  });
  server.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd");
  });
  server.start();

  auto moved = get(client(), server.url("/old"));
  ASSERT_TRUE(moved.ok()) << moved.error().to_string();
  EXPECT_EQ(moved->body, "moved here");

  auto loop = get(client(), server.url("/loop"));
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().to_string(), "error sending request: Maximum (10) redirects followed");
  EXPECT_EQ(loop.error().kind<Permanent>(), nullptr);

  auto file = get(client(), server.url("/elsewhere"));
  ASSERT_FALSE(file.ok()) << "a redirect leaves http and https only for an error";
  EXPECT_EQ(get(client(), "file:///etc/passwd").ok(), false);
}

TEST_F(HttpClientTest, BearerTokenNeverFollowsARedirectToAnotherHost) {
  TestServer first;
  TestServer other;
  std::string seen_same, seen_other = "unset";
  other.server().Get("/landing", [&](const httplib::Request& request, httplib::Response& response) {
    seen_other = request.get_header_value("Authorization");
    response.set_content("other", "text/plain");
  });
  // 127.0.0.2 is a loopback address of another name, on the same port: only the host differs.
  first.start();
  other.start("127.0.0.2", first.port());
  first.server().Get("/same", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/landing");
  });
  first.server().Get("/landing", [&](const httplib::Request& request, httplib::Response& response) {
    seen_same = request.get_header_value("Authorization");
    response.set_content("same", "text/plain");
  });
  first.server().Get("/away", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(other.url("/landing"));
  });

  for (const char* path : {"/same", "/away"}) {
    Request request;
    request.url = first.url(path);
    request.headers.set("Authorization", "Bearer secret");
    auto got = exchange(client(), std::move(request));
    ASSERT_TRUE(got.ok()) << got.error().to_string();
  }
  EXPECT_EQ(seen_same, "Bearer secret");
  EXPECT_EQ(seen_other, "");
}

TEST_F(HttpClientTest, RefusesABodyOverTheLimit) {
  TestServer server;
  server.server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(2000, 'x'), "application/octet-stream");
  });
  server.start();
  ClientProfile small = standard_client_profile();
  small.max_body_bytes = 1000;
  auto got = get(client(small), server.url("/big"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string(), "response body larger than 1000 bytes");
  EXPECT_NE(got.error().kind<Permanent>(), nullptr);

  small.max_body_bytes = 2000;
  EXPECT_TRUE(get(client(small), server.url("/big")).ok()) << "a body at the limit passes";
}

TEST_F(HttpClientTest, ReadsABodyPieceByPieceHoldingLittleOfIt) {
  std::string big(8 * kMiB, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  TestServer server;
  server.server().Get("/big", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(big, "application/octet-stream");
  });
  server.start();
  ClientProfile profile = download_client_profile();
  profile.read_timeout = 1s;
  struct Read {
    std::string body;
    size_t largest_piece = 0;
  };
  auto got = runtime_->handle().block_on(
      [](std::shared_ptr<HttpClient> client, std::string url) -> rt::Async<base::Result<Read>> {
        Request request;
        request.url = std::move(url);
        auto sent = co_await client->send(std::move(request));
        if (!sent.ok()) co_return std::move(sent).error();
        Response response = std::move(sent).take();
        Read read;
        for (int pieces = 0;; ++pieces) {
          // A reader slower than the read time-out holds the transfer, which does not time out.
          if (pieces == 1) co_await rt::sleep(1500ms);
          auto piece = co_await response.read_some();
          if (!piece.ok()) co_return std::move(piece).error();
          if (piece->empty()) co_return read;
          read.largest_piece = std::max(read.largest_piece, piece->size());
          read.body += *piece;
        }
      }(client(profile), server.url("/big")));
  auto read = std::move(got).take();
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_TRUE(read->body == big);
  EXPECT_LE(read->largest_piece, 512u * 1024);

  profile.max_body_bytes = 4 * kMiB;
  // Only the size limit is asked about here: a loaded machine may take longer than the short
  // read time-out above to start the answer.
  profile.read_timeout = download_client_profile().read_timeout;
  auto over = runtime_->handle().block_on(
      [](std::shared_ptr<HttpClient> client, std::string url) -> rt::Async<base::Result<void>> {
        Request request;
        request.url = std::move(url);
        auto sent = co_await client->send(std::move(request));
        if (!sent.ok()) co_return std::move(sent).error();
        Response response = std::move(sent).take();
        for (;;) {
          auto piece = co_await response.read_some();
          if (!piece.ok()) co_return std::move(piece).error();
          if (piece->empty()) co_return base::Result<void>();
        }
      }(client(profile), server.url("/big")));
  auto refused = std::move(over).take();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "response body larger than 4194304 bytes");
  EXPECT_NE(refused.error().kind<Permanent>(), nullptr);
}

TEST_F(HttpClientTest, BodyThatStallsTimesOut) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> read, total;
  };
  for (const Case& c : {Case{"total", std::nullopt, 300ms}, Case{"read", 300ms, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    StallingServer server;
    ClientProfile profile = standard_client_profile();
    profile.read_timeout = c.read;
    profile.total_timeout = c.total;
    const auto begin = std::chrono::steady_clock::now();
    auto got = get(client(profile), server.url());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().outermost(), "error reading body");
    EXPECT_NE(got.error().to_string().find("timed out"), std::string::npos)
        << got.error().to_string();
    // Far below the profile's own 30 s, however loaded the machine: the 300 ms ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  }
}

TEST_F(HttpClientTest, AbortEndsAWaitingTransfer) {
  StallingServer server;
  auto shared = client();
  auto task = runtime_->handle().spawn(
      [](std::shared_ptr<HttpClient> client, std::string url) -> rt::Async<void> {
        Request request;
        request.url = std::move(url);
        auto sent = co_await client->send(std::move(request));
        if (sent.ok()) static_cast<void>(co_await sent->body());  // it stalls: only the wait matters
      }(shared, server.url()));
  ASSERT_TRUE(host::shell::testing::eventually([&] { return server.stalled(); }));
  task.abort();
  auto joined = runtime_->handle().block_on(task.join()).take();
  EXPECT_EQ(joined.error().to_string(), "task was cancelled");
}

TEST_F(HttpClientTest, ConnectionRefusedIsAPlainError) {
  TestServer closed;
  closed.start();
  const std::string url = closed.url("/");
  closed.server().stop();
  auto got = get(client(), url);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().outermost(), "error sending request");
  EXPECT_EQ(got.error().kind<Permanent>(), nullptr);
}

}  // namespace
}  // namespace kivora::net
