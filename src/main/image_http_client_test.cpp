/*
 * Fetches through the image client from a local HTTP server and checks one answer that fits the
 * body limit and one that does not. The test thread drives each future itself with wait_for(),
 * sleeping on a Doorbell between polls while the run time does the transfer.
 */
#include "src/main/image_http_client.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/scheduler/future.h"
#include "framework/scheduler/waker.h"
#include "src/runtime/runtime.h"

namespace kivora {
namespace {

// Wakes the test's thread when the future may have moved on.
struct Doorbell {
  std::mutex mutex;
  std::condition_variable rung;
  // Remembers a wake that comes between a poll and the wait, which the condition variable alone
  // would lose.
  bool ringing = false;
  void wake() {
    std::lock_guard lock(mutex);
    ringing = true;
    rung.notify_all();
  }
};

base::Result<brix::HttpResponse> wait_for(brix::HttpResponseFuture future) {
  auto bell = std::make_shared<Doorbell>();
  const brix::Waker waker = brix::Waker::from_shared(bell);
  for (;;) {
    if (brix::Poll<base::Result<brix::HttpResponse>> done = future.poll(waker)) return std::move(*done);
    std::unique_lock lock(bell->mutex);
    // The predicate also keeps a spurious wake-up from causing a poll; the flag is then cleared so
    // the next round waits for a new wake.
    bell->rung.wait(lock, [&] { return bell->ringing; });
    bell->ringing = false;
  }
}

TEST(ImageHttpClientTest, AnswersWithTheProgramsClientAndItsLimits) {
  httplib::Server server;
  server.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("not really a picture", "image/png");
  });
  server.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(4096, 'x'), "image/png");
  });
  // Bound before the serving thread starts, so the port is known for the addresses below.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  std::unique_ptr<rt::Runtime> runtime = rt::Runtime::create().take();
  net::ClientProfile profile;
  // The 20-byte picture fits in 1024 bytes; the 4096-byte one does not.
  profile.max_body_bytes = 1024;
  std::shared_ptr<brix::HttpClient> client =
      image_http_client(net::HttpClient::create(profile).take(), runtime->handle());

  base::Result<brix::HttpResponse> fetched = wait_for(client->get(origin + "/picture.png", "", true));
  ASSERT_TRUE(fetched.ok()) << fetched.error().to_string();
  EXPECT_EQ(fetched.value().status, 200);
  EXPECT_EQ(fetched.value().body, "not really a picture");
  EXPECT_FALSE(wait_for(client->get(origin + "/huge.png", "", true)).ok()) << "past the client's body limit";

  // Ends the listening loop, without which the join would wait forever.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace kivora
