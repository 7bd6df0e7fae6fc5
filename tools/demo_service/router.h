#pragma once

// Registers the demo service's routes so that a test's queued answer (Recorder::queue) comes
// first, and gives the routes the helpers they share.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

#include "lib/json/value.h"
#include "tools/demo_service/demo_state.h"

namespace kivora::demo {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Router {
 public:
  Router(httplib::Server& server, DemoState& state) : server_(server), state_(state) {}

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void patch(const std::string& pattern, Handler handler);
  void del(const std::string& pattern, Handler handler);

  DemoState& state() { return state_; }

 private:
  Handler canned_first(std::string method, Handler handler);

  httplib::Server& server_;
  DemoState& state_;
};

void reply_json(httplib::Response& res, int status, std::string body);
// {"error": text}
void reply_error(httplib::Response& res, int status, std::string_view text);

// The token of an "Authorization: Bearer {token}" header.
std::optional<std::string> bearer_token(const httplib::Request& req);
// The session's member, or a 401 answer already written.
std::optional<Member> session_member(DemoState& state, const httplib::Request& req, httplib::Response& res);

// The body as a JSON object; none (and a 400 answer) otherwise.
std::optional<json::JsonValue> json_object_body(const httplib::Request& req, httplib::Response& res);
// A member that is a string; none otherwise.
std::optional<std::string> string_member(const json::JsonValue& object, std::string_view key);

void add_device_routes(Router& router);
void add_account_routes(Router& router);
void add_custom_routes(Router& router);
void add_feed_routes(Router& router);
void add_telemetry_routes(Router& router);
void add_update_routes(Router& router);
void add_test_routes(Router& router);

}  // namespace kivora::demo
