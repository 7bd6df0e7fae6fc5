#include "framework/app/http_client.h"

#include "framework/scheduler/async.h"

namespace brix {

namespace {

Async<base::Result<HttpResponse>> no_transport() { co_return base::Error("No HttpClient available"); }

}  // namespace

HttpResponseFuture HttpClient::get(std::string uri, std::string body, bool follow_redirects) {
  return send(HttpRequest{"GET", std::move(uri), {}, std::move(body), follow_redirects});
}

HttpResponseFuture HttpClient::post_json(std::string uri, std::string body) {
  return send(HttpRequest{"POST", std::move(uri), {{"Content-Type", "application/json"}}, std::move(body), false});
}

HttpResponseFuture NoHttpClient::send(HttpRequest) { return no_transport(); }

}  // namespace brix
