#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "base/pass_key.h"
#include "base/result.h"
#include "src/runtime/async.h"
#include "src/service/net/http_types.h"

namespace kivora::net {

namespace detail {
class CurlDriver;
class Transfer;
}  // namespace detail

inline constexpr std::size_t kMiB = 1024 * 1024;

// How a client behaves. Redirects (http and https only, at most 10) are followed and open
// connections are reused; an authorisation header never follows a redirect to another host.
struct ClientProfile {
  std::optional<std::string> user_agent;
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Bounds each wait for the next piece of the response, from the request on.
  std::optional<std::chrono::milliseconds> read_timeout;
  // Bounds a request from the start of its connection to the last byte of its body.
  std::optional<std::chrono::milliseconds> total_timeout;
  // A longer body fails the request with a Permanent error.
  std::size_t max_body_bytes = 32 * kMiB;
  // Certificates (PEM) trusted in place of the system's; tests trust their own this way.
  std::optional<std::string> trusted_certificates_pem;
};

class HttpClient;

// A response whose head has arrived; its body follows on demand. Dropping it before the body
// has been read ends the transfer.
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) = delete;
  ~Response();

  const ResponseHead& head() const { return head_; }
  uint16_t status() const { return head_.status; }

  // The whole body; fails when the transfer breaks off, times out or passes the client's
  // body limit. Once only.
  rt::Async<base::Result<std::string>> body();
  // The body piece by piece, for bodies that should not be held whole: the bytes that have
  // arrived since the last call (waiting, when there are none, until some 64 KiB have or the
  // body has ended), and the empty string at its end.
  // Fails as body() does. While the caller has not taken them, at most a few hundred KiB are
  // held and the transfer waits. Not to be mixed with body().
  rt::Async<base::Result<std::string>> read_some();

 private:
  friend class HttpClient;
  Response(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<detail::Transfer> transfer, ResponseHead head);

  std::shared_ptr<detail::CurlDriver> driver_;
  std::shared_ptr<detail::Transfer> transfer_;
  ResponseHead head_;
};

// An HTTP client with one profile and its own pool of connections, shared by every task that
// uses it.
class HttpClient {
 public:
  static base::Result<std::shared_ptr<HttpClient>> create(ClientProfile profile);
  HttpClient(base::PassKey<HttpClient>, ClientProfile profile, std::shared_ptr<detail::CurlDriver> driver);
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and waits for the head of the final response. An abort of the waiting
  // task ends the transfer.
  rt::Async<base::Result<Response>> send(Request request);

  const ClientProfile& profile() const { return profile_; }

 private:
  ClientProfile profile_;
  std::shared_ptr<detail::CurlDriver> driver_;
};

}  // namespace kivora::net
