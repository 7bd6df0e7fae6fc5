#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/scheduler/future.h"

namespace brix {

struct HttpRequest {
  std::string method;
  std::string uri;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool follow_redirects = false;
};

struct HttpResponse {
  uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using HttpResponseFuture = BoxFuture<base::Result<HttpResponse>>;

// The framework's HTTP client: what image loads use to fetch remote resources.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual HttpResponseFuture send(HttpRequest request) = 0;
  virtual std::optional<std::string> user_agent() const = 0;
  virtual std::optional<std::string> proxy() const = 0;

  HttpResponseFuture get(std::string uri, std::string body, bool follow_redirects);
  // A POST whose body is JSON.
  HttpResponseFuture post_json(std::string uri, std::string body);
};

// The client the App starts with: it has no transport, so every request fails with
// "No HttpClient available" at its first poll.
class NoHttpClient final : public HttpClient {
 public:
  HttpResponseFuture send(HttpRequest request) override;
  std::optional<std::string> user_agent() const override { return std::nullopt; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
};

}  // namespace brix
