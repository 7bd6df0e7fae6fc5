// The custom-subscription catalogue and the member's custom subscriptions.

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

std::string subscriptions_json(const CustomStore& store) {
  json::Writer w;
  w.begin_object();
  w.key("points");
  json::Codec<PointsSummary>::write(w, store.points());
  w.key("subscriptions");
  json::Codec<std::vector<CustomSubscription>>::write(w, store.subscriptions());
  w.end_object();
  return std::move(w).take();
}

std::optional<int64_t> integer_of(const json::JsonValue* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const json::Number& number = value->as_number();
  if (number.form == json::Number::Form::i64) return number.i;
  if (number.form == json::Number::Form::u64 && number.u <= static_cast<uint64_t>(INT64_MAX)) {
    return static_cast<int64_t>(number.u);
  }
  return std::nullopt;
}

std::optional<CreateOrder> read_order(const json::JsonValue& body) {
  CreateOrder order;
  std::optional<int64_t> designer = integer_of(body.find("designer_id"));
  std::optional<std::string> aspect = string_member(body, "aspect_ratio");
  std::optional<std::string> resolution = string_member(body, "resolution");
  const json::JsonValue* sources = body.find("source_ids");
  if (!designer || !aspect || !resolution || sources == nullptr || !sources->is_array()) return std::nullopt;
  order.designer_id = *designer;
  order.aspect_ratio = *aspect;
  order.resolution = *resolution;
  for (const json::JsonValue& source : sources->as_array()) {
    std::optional<int64_t> id = integer_of(&source);
    if (!id) return std::nullopt;
    order.source_ids.push_back(*id);
  }
  return order;
}

int64_t id_in_path(const httplib::Request& req) { return std::stoll(req.matches[1].str()); }

}  // namespace

void add_custom_routes(Router& router) {
  DemoState& state = router.state();

  router.get("/api/custom-subscriptions/catalog", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!session_member(state, req, res)) return;
    reply_json(res, 200, json::json_write_compact(state.custom.catalog(req.get_param_value("lang"))));
  });

  router.get("/api/custom-subscriptions", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!session_member(state, req, res)) return;
    reply_json(res, 200, subscriptions_json(state.custom));
  });

  router.post("/api/custom-subscriptions/batch", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!session_member(state, req, res)) return;
    auto body = json_object_body(req, res);
    if (!body) return;
    std::optional<CreateOrder> order = read_order(*body);
    if (!order) return reply_error(res, 400, "designer_id, aspect_ratio, resolution and source_ids are required");
    if (std::optional<Refusal> refused = state.custom.create(*order)) {
      return reply_error(res, refused->status, refused->error);
    }
    reply_json(res, 200, subscriptions_json(state.custom));
  });

  router.patch(R"(/api/custom-subscriptions/(\d{1,18}))", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!session_member(state, req, res)) return;
    auto body = json_object_body(req, res);
    if (!body) return;
    const json::JsonValue* enabled = body->find("enabled");
    if (enabled == nullptr || !enabled->is_bool()) return reply_error(res, 400, "enabled is required");
    if (!state.custom.set_enabled(id_in_path(req), enabled->as_bool())) {
      return reply_error(res, 404, "no such subscription");
    }
    reply_json(res, 200, subscriptions_json(state.custom));
  });

  router.del(R"(/api/custom-subscriptions/(\d{1,18}))", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!session_member(state, req, res)) return;
    if (!state.custom.remove(id_in_path(req))) return reply_error(res, 404, "no such subscription");
    reply_json(res, 200, subscriptions_json(state.custom));
  });
}

}  // namespace kivora::demo
