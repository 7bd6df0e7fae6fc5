/*
 * Carries the framework's requests over the program's HTTP client and brings each answer back
 * through a future that the framework polls. send() converts the request and spawns fetch_into(),
 * which leaves the result in an Exchange shared with that future. Either side may come first: a
 * poll before the answer stores its waker, and a poll after it takes the answer at once.
 */
#include "src/main/image_http_client.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/scheduler/future.h"
#include "framework/scheduler/waker.h"

namespace kivora {
namespace {

using Answer = base::Result<brix::HttpResponse>;

// Where the run time's task leaves the answer for the framework's future.
struct Exchange {
  // Guards both fields together, so a waker cannot slip in unseen between the answer being stored
  // and the waker being taken.
  std::mutex mutex;
  std::optional<Answer> answer;
  std::optional<brix::Waker> waker;
};

rt::Async<Answer> fetch(std::shared_ptr<net::HttpClient> client, net::Request request) {
  base::Result<net::Response> response = co_await client->send(std::move(request));
  // Only a failed send or body read becomes an error; the status of a response is copied without
  // being judged.
  if (!response) co_return std::move(response).error();
  base::Result<std::string> body = co_await response->body();
  if (!body) co_return std::move(body).error();
  brix::HttpResponse answer;
  answer.status = response->status();
  answer.headers = response->head().headers.fields();
  answer.body = std::move(body).value();
  co_return answer;
}

rt::Async<void> fetch_into(std::shared_ptr<net::HttpClient> client, net::Request request,
                           std::shared_ptr<Exchange> exchange) {
  Answer answer = co_await fetch(std::move(client), std::move(request));
  // Taken under the lock but woken after it is released, so a poll that the wake sets off does not
  // find the mutex still held here.
  std::optional<brix::Waker> waker;
  {
    std::lock_guard lock(exchange->mutex);
    exchange->answer = std::move(answer);
    waker = std::exchange(exchange->waker, std::nullopt);
  }
  if (waker) std::move(*waker).wake();
}

class ImageHttpClient final : public brix::HttpClient {
 public:
  ImageHttpClient(std::shared_ptr<net::HttpClient> client, rt::Handle runtime)
      : client_(std::move(client)), runtime_(std::move(runtime)) {}

  brix::HttpResponseFuture send(brix::HttpRequest request) override {
    net::Request sent;
    sent.method = std::move(request.method);
    sent.url = std::move(request.uri);
    for (auto& [name, value] : request.headers) sent.headers.add(std::move(name), std::move(value));
    if (sent.method != "GET") sent.body = std::move(request.body);
    auto exchange = std::make_shared<Exchange>();
    // Detached: a framework future dropped early leaves the transfer to end on its own.
    (void)runtime_.spawn(fetch_into(client_, std::move(sent), exchange));
    return brix::poll_fn([exchange](const brix::Waker& waker) -> brix::Poll<Answer> {
      std::lock_guard lock(exchange->mutex);
      // The answer is moved out, so the future must not be polled again once it has been ready.
      if (exchange->answer) return std::move(*exchange->answer);
      // Replaces the waker of any earlier poll: the latest one is woken.
      exchange->waker = waker;
      return std::nullopt;
    });
  }
  std::optional<std::string> user_agent() const override { return client_->profile().user_agent; }
  std::optional<std::string> proxy() const override { return std::nullopt; }

 private:
  std::shared_ptr<net::HttpClient> client_;
  rt::Handle runtime_;
};

}  // namespace

std::shared_ptr<brix::HttpClient> image_http_client(std::shared_ptr<net::HttpClient> client, rt::Handle runtime) {
  return std::make_shared<ImageHttpClient>(std::move(client), std::move(runtime));
}

}  // namespace kivora
