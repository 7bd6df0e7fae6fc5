#include "tools/demo_service/demo_service.h"

#include <httplib.h>

#include <fmt/format.h>

#include "base/ascii.h"

#include "tools/demo_service/demo_state.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

bool is_loopback(std::string_view host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost" || host.starts_with("127.");
}

RecordedRequest record_of(const httplib::Request& req, const httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  record.path = req.path;
  for (const auto& [name, value] : req.headers) {
    std::string lower = name;
    for (char& c : lower) c = base::ascii_lower(c);
    if (lower == "remote_addr" || lower == "remote_port" || lower == "local_addr" || lower == "local_port") continue;
    record.headers.emplace_back(std::move(lower), value);
  }
  record.body = req.body;
  record.status = res.status;
  return record;
}

}  // namespace

DemoService::DemoService(base::PassKey<DemoService>) {}

base::Result<std::unique_ptr<DemoService>> DemoService::start(DemoOptions options) {
  if (!is_loopback(options.bind)) return base::Error("the demo service binds to a loopback address only");
  auto service = std::make_unique<DemoService>(base::PassKey<DemoService>());
  service->server_ = std::make_unique<httplib::Server>();
  httplib::Server& server = *service->server_;
  // Answers go out at once instead of waiting for the client's acknowledgement.
  server.set_tcp_nodelay(true);
  if (options.port == 0) {
    service->port_ = server.bind_to_any_port(options.bind);
  } else if (server.bind_to_port(options.bind, options.port)) {
    service->port_ = options.port;
  }
  if (service->port_ <= 0) return base::Error(fmt::format("cannot listen on {} port {}", options.bind, options.port));

  const std::string host = options.bind.find(':') != std::string::npos ? "[" + options.bind + "]" : options.bind;
  service->state_ = std::make_unique<DemoState>(options, fmt::format("http://{}:{}", host, service->port_));
  DemoState& state = *service->state_;

  Router router(server, state);
  add_device_routes(router);
  add_account_routes(router);
  add_custom_routes(router);
  add_feed_routes(router);
  add_telemetry_routes(router);
  add_update_routes(router);
  add_test_routes(router);
  // Runs before the answer is written, so a client that has its answer finds it recorded.
  server.set_post_routing_handler(
      [&state](const httplib::Request& req, httplib::Response& res) { state.recorder.record(record_of(req, res)); });

  service->thread_ = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return service;
}

DemoService::~DemoService() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

const std::string& DemoService::url() const { return state_->origin; }

std::vector<RecordedRequest> DemoService::requests() const { return state_->recorder.requests(); }

std::vector<RecordedRequest> DemoService::requests_to(std::string_view path) const {
  std::vector<RecordedRequest> matching;
  for (RecordedRequest& request : requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

void DemoService::clear_requests() { state_->recorder.clear(); }

void DemoService::queue_answer(std::string method, std::string path, CannedAnswer answer, int times) {
  state_->recorder.queue(std::move(method), std::move(path), std::move(answer), times);
}

bool DemoService::approve(std::string_view user_code, Member member) {
  return state_->members.decide(user_code, true, std::move(member));
}

bool DemoService::deny(std::string_view user_code) { return state_->members.decide(user_code, false, Member{}); }

std::optional<std::string> DemoService::latest_user_code() const { return state_->members.latest_user_code(); }

void DemoService::revoke_sessions() { state_->members.revoke_sessions(); }

void DemoService::expire_access_tokens() { state_->members.expire_access_tokens(); }

void DemoService::set_access_lifetime(std::chrono::seconds lifetime) { state_->members.set_access_lifetime(lifetime); }

std::vector<CustomSubscription> DemoService::subscriptions() const { return state_->custom.subscriptions(); }

void DemoService::set_points(PointsSummary points) { state_->custom.set_points(std::move(points)); }

std::vector<std::string> DemoService::telemetry_reports() const {
  std::vector<std::string> reports;
  for (const RecordedRequest& request : requests_to("/api/telemetry")) {
    if (request.method == "POST" && request.status >= 200 && request.status < 300) reports.push_back(request.body);
  }
  return reports;
}

void DemoService::publish_release(std::string version, const std::vector<PackageFile>& files) {
  state_->releases.publish(std::move(version), files);
}

void DemoService::corrupt_release(std::string_view version) { state_->releases.corrupt(version); }

}  // namespace kivora::demo
