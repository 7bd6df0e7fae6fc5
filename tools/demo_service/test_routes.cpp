// Paths for tests that drive the demo service from another process: decide a device sign-in,
// end every session, read what the service was asked. Not part of the service's API.

#include "lib/json/writer.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

// {"user_code": the latest code when absent, "email": ..., "tier": ...}
void decide(DemoState& state, const httplib::Request& req, httplib::Response& res, bool approve) {
  auto body = json_object_body(req, res);
  if (!body) return;
  std::optional<std::string> code = string_member(*body, "user_code");
  if (!code) code = state.members.latest_user_code();
  Member member;
  if (auto email = string_member(*body, "email")) member.email = *email;
  if (auto tier = string_member(*body, "tier")) member.tier = *tier;
  if (!code || !state.members.decide(*code, approve, member)) return reply_error(res, 404, "no pending code");
  res.status = 204;
}

}  // namespace

void add_test_routes(Router& router) {
  DemoState& state = router.state();

  router.post("/_test/device/approve", [&state](const httplib::Request& req, httplib::Response& res) {
    decide(state, req, res, true);
  });

  router.post("/_test/device/deny", [&state](const httplib::Request& req, httplib::Response& res) {
    decide(state, req, res, false);
  });

  router.post("/_test/sessions/revoke", [&state](const httplib::Request&, httplib::Response& res) {
    state.members.revoke_sessions();
    res.status = 204;
  });

  router.get("/_test/requests", [&state](const httplib::Request&, httplib::Response& res) {
    json::Writer w;
    w.begin_array();
    for (const RecordedRequest& request : state.recorder.requests()) {
      w.begin_object();
      w.key("method");
      w.string(request.method);
      w.key("target");
      w.string(request.target);
      w.key("headers");
      w.begin_object();
      for (const auto& [name, value] : request.headers) {
        w.key(name);
        w.string(value);
      }
      w.end_object();
      w.key("body");
      w.string(request.body);
      w.key("status");
      w.i64(request.status);
      w.end_object();
    }
    w.end_array();
    reply_json(res, 200, std::move(w).take());
  });
}

}  // namespace kivora::demo
