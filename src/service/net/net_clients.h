#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "src/runtime/async.h"
#include "src/service/net/http_client.h"
#include "src/service/net/limiter.h"

namespace kivora::net {

// What fetches need of the account client: it authorises members-only requests.
class Authorizer {
 public:
  virtual ~Authorizer() = default;
  // The request with the member's bearer token added where its address needs one, unchanged
  // otherwise; Locked when no member session can authorise it.
  virtual rt::Async<base::Result<Request>> authorize(Request request) = 0;
  // Empties the cached access token, so that the next request that needs one gets a new one.
  virtual rt::Async<void> forget_access_token() = 0;
};

// The clients of feed fetches and image downloads, built once at start-up and shared.
struct NetClients {
  std::shared_ptr<HttpClient> client;           // feeds
  std::shared_ptr<HttpClient> download_client;  // images
  std::shared_ptr<Limiter> limiter;
  std::shared_ptr<Authorizer> account;  // none: no request is authorised
};

// The client profiles of the program: its user agent, fixed time-outs and body limits.
ClientProfile shared_client_profile();    // connect 8 s, total 12 s
ClientProfile standard_client_profile();  // connect 10 s, total 30 s
ClientProfile download_client_profile();  // connect 10 s, read 20 s, total 300 s, 64 MiB
ClientProfile account_client_profile();   // connect 10 s, total 30 s

// The shared client; when it cannot be built, one with the library's defaults (no user agent,
// no time-outs); when even that fails the program ends with "Client::new()".
std::shared_ptr<HttpClient> http_client_new();

// The standard and the download client and a limiter of max(concurrency, 1) around the
// account's authorisation.
base::Result<NetClients> make_net_clients(uint32_t concurrency, std::shared_ptr<Authorizer> account);

}  // namespace kivora::net
