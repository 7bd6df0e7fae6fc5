#include "tools/demo_service/router.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace kivora::demo {

Handler Router::canned_first(std::string method, Handler handler) {
  // The router itself is gone once the routes are registered; the state lives on.
  return [&state = state_, method = std::move(method), handler = std::move(handler)](const httplib::Request& req,
                                                                                     httplib::Response& res) {
    if (auto canned = state.recorder.take(method, req.path)) {
      res.status = canned->status;
      for (const auto& [name, value] : canned->headers) res.set_header(name, value);
      res.set_content(canned->body, canned->content_type.c_str());
      return;
    }
    handler(req, res);
  };
}

void Router::get(const std::string& pattern, Handler handler) { server_.Get(pattern, canned_first("GET", std::move(handler))); }

void Router::post(const std::string& pattern, Handler handler) {
  server_.Post(pattern, canned_first("POST", std::move(handler)));
}

void Router::patch(const std::string& pattern, Handler handler) {
  server_.Patch(pattern, canned_first("PATCH", std::move(handler)));
}

void Router::del(const std::string& pattern, Handler handler) {
  server_.Delete(pattern, canned_first("DELETE", std::move(handler)));
}

void reply_json(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_content(body, "application/json");
}

void reply_error(httplib::Response& res, int status, std::string_view text) {
  json::Writer w;
  w.begin_object();
  w.key("error");
  w.string(text);
  w.end_object();
  reply_json(res, status, std::move(w).take());
}

std::optional<std::string> bearer_token(const httplib::Request& req) {
  const std::string value = req.get_header_value("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  if (!value.starts_with(kPrefix) || value.size() == kPrefix.size()) return std::nullopt;
  return value.substr(kPrefix.size());
}

std::optional<Member> session_member(DemoState& state, const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> token = bearer_token(req);
  std::optional<Member> member = token ? state.members.session_member(*token) : std::nullopt;
  if (!member) reply_error(res, 401, "invalid session");
  return member;
}

std::optional<json::JsonValue> json_object_body(const httplib::Request& req, httplib::Response& res) {
  auto parsed = json::json_parse_value(req.body);
  if (!parsed.ok() || !parsed->is_object()) {
    reply_error(res, 400, "expected a JSON object");
    return std::nullopt;
  }
  return std::move(parsed).take();
}

std::optional<std::string> string_member(const json::JsonValue& object, std::string_view key) {
  const json::JsonValue* value = object.find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

}  // namespace kivora::demo
