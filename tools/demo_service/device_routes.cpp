// Device sign-in: the start and poll requests of the program, the verification page a member
// opens in the browser, and its form.

#include <fmt/format.h>

#include "lib/json/writer.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

void reply_poll(httplib::Response& res, const PollResult& result) {
  json::Writer w;
  w.begin_object();
  w.key("status");
  switch (result.state) {
    case PollState::pending: w.string("pending"); break;
    case PollState::denied: w.string("denied"); break;
    case PollState::expired: w.string("expired"); break;
    case PollState::unknown: return reply_error(res, 400, "unknown device code");
    case PollState::ok:
      w.string("ok");
      w.key("session_token");
      w.string(result.session_token);
      w.key("access_token");
      w.string(result.access.token);
      w.key("access_expires_at");
      w.i64(result.access.expires_at);
      w.key("tiers");
      w.begin_array();
      for (const std::string& slug : result.member.tier_slugs()) w.string(slug);
      w.end_array();
      w.key("email");
      w.string(result.member.email);
      break;
  }
  w.end_object();
  reply_json(res, 200, std::move(w).take());
}

std::string page(std::string_view body) {
  return fmt::format(
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>kivora demo sign-in</title></head>"
      "<body style=\"font-family:sans-serif;max-width:32em;margin:4em auto\">{}</body></html>",
      body);
}

// User codes hold only letters and "-"; anything else is not shown back.
bool plain_code(std::string_view code) {
  for (char c : code) {
    if (!(c == '-' || (c >= 'A' && c <= 'Z'))) return false;
  }
  return !code.empty();
}

}  // namespace

void add_device_routes(Router& router) {
  DemoState& state = router.state();

  router.post("/api/device/start", [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = json_object_body(req, res);
    if (!body) return;
    if (!string_member(*body, "name")) return reply_error(res, 400, "name is required");
    const DeviceStart start = state.members.start_device();
    json::Writer w;
    w.begin_object();
    w.key("device_code");
    w.string(start.device_code);
    w.key("user_code");
    w.string(start.user_code);
    w.key("verification_uri_complete");
    w.string(fmt::format("{}/device?user_code={}", state.origin, start.user_code));
    w.key("interval");
    w.u64(static_cast<uint64_t>(state.options.poll_interval.count()));
    w.key("expires_in");
    w.u64(static_cast<uint64_t>(state.options.device_lifetime.count()));
    w.end_object();
    reply_json(res, 200, std::move(w).take());
  });

  router.post("/api/device/poll", [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = json_object_body(req, res);
    if (!body) return;
    std::optional<std::string> device_code = string_member(*body, "device_code");
    if (!device_code) return reply_error(res, 400, "device_code is required");
    reply_poll(res, state.members.poll(*device_code));
  });

  router.get("/device", [](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.get_param_value("user_code");
    if (!plain_code(code)) return res.set_content(page("<p>Unknown code.</p>"), "text/html");
    res.set_content(page(fmt::format(
                        "<h1>Sign in to kivora</h1><p>Allow the device that shows the code <b>{0}</b>?</p>"
                        "<form method=\"post\" action=\"/device\"><input type=\"hidden\" name=\"user_code\" "
                        "value=\"{0}\"><button name=\"decision\" value=\"allow\">Allow</button> "
                        "<button name=\"decision\" value=\"deny\">Deny</button></form>",
                        code)),
                    "text/html");
  });

  router.post("/device", [&state](const httplib::Request& req, httplib::Response& res) {
    const bool allow = req.get_param_value("decision") == "allow";
    const bool decided = state.members.decide(req.get_param_value("user_code"), allow, Member{});
    std::string_view outcome = !decided ? "This code is not waiting for a decision."
                               : allow  ? "The device is signed in. You can close this page."
                                        : "The device was refused.";
    res.set_content(page(fmt::format("<p>{}</p>", outcome)), "text/html");
  });
}

}  // namespace kivora::demo
