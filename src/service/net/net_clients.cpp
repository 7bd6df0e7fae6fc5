#include "src/service/net/net_clients.h"

#include "base/panic.h"
#include "kivora_version.h"

namespace kivora::net {

using namespace std::chrono_literals;

namespace {

ClientProfile profile(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  ClientProfile profile;
  profile.user_agent = "kivora-windows/" + std::string(kVersion);
  profile.connect_timeout = connect;
  profile.total_timeout = total;
  return profile;
}

}  // namespace

ClientProfile shared_client_profile() { return profile(8s, 12s); }

ClientProfile standard_client_profile() { return profile(10s, 30s); }

ClientProfile download_client_profile() {
  ClientProfile download = profile(10s, 300s);
  download.read_timeout = 20s;
  download.max_body_bytes = 64 * kMiB;
  return download;
}

ClientProfile account_client_profile() { return profile(10s, 30s); }

std::shared_ptr<HttpClient> http_client_new() {
  auto client = HttpClient::create(shared_client_profile());
  if (client.ok()) return std::move(client).take();
  auto fallback = HttpClient::create(ClientProfile{});
  if (!fallback.ok()) base::fatal("Client::new()");
  return std::move(fallback).take();
}

base::Result<NetClients> make_net_clients(uint32_t concurrency, std::shared_ptr<Authorizer> account) {
  NetClients net;
  net.client = TRY(HttpClient::create(standard_client_profile()));
  net.download_client = TRY(HttpClient::create(download_client_profile()));
  net.limiter = Limiter::create(concurrency);
  net.account = std::move(account);
  return net;
}

}  // namespace kivora::net
