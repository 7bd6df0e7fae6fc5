// The member's access token, account and sign-out, and the members-only channel documents.

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "tools/demo_service/content.h"
#include "tools/demo_service/documents.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

void write_tier(json::Writer& w, std::string_view slug) {
  const DemoTier* tier = find_tier(slug);
  w.begin_object();
  w.key("slug");
  w.string(slug);
  w.key("name");
  w.string(tier != nullptr ? tier->name : std::string(slug));
  w.end_object();
}

std::string me_json(const Member& member, const PointsSummary& points) {
  json::Writer w;
  w.begin_object();
  w.key("user");
  w.begin_object();
  w.key("email");
  w.string(member.email);
  w.end_object();
  w.key("tier");
  if (member.tier.empty()) {
    w.null();
  } else {
    write_tier(w, member.tier);
  }
  w.key("tiers");
  w.begin_array();
  for (const std::string& slug : member.tier_slugs()) write_tier(w, slug);
  w.end_array();
  // An older membership of the same tier first: the client keeps the latest end.
  w.key("memberships");
  w.begin_array();
  if (!member.tier.empty()) {
    for (std::string_view end : {"2029-01-31T00:00:00Z", "2030-12-31T00:00:00Z"}) {
      w.begin_object();
      w.key("tier");
      w.string(member.tier);
      w.key("expires_at");
      w.string(end);
      w.end_object();
    }
  }
  w.end_array();
  w.key("points");
  json::Codec<PointsSummary>::write(w, points);
  w.end_object();
  return std::move(w).take();
}

// Members-only documents need a live access token.
bool access_granted(DemoState& state, const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> token = bearer_token(req);
  if (token && state.members.access_valid(*token)) return true;
  reply_error(res, 401, "members only");
  return false;
}

}  // namespace

void add_account_routes(Router& router) {
  DemoState& state = router.state();

  router.post("/api/auth/token", [&state](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> token = bearer_token(req);
    std::optional<Member> member = token ? state.members.session_member(*token) : std::nullopt;
    std::optional<AccessGrant> grant = member ? state.members.grant_access(*token) : std::nullopt;
    if (!grant) return reply_error(res, 401, "invalid session");
    json::Writer w;
    w.begin_object();
    w.key("access_token");
    w.string(grant->token);
    w.key("expires_at");
    w.i64(grant->expires_at);
    w.key("tiers");
    w.begin_array();
    for (const std::string& slug : member->tier_slugs()) w.string(slug);
    w.end_array();
    w.end_object();
    reply_json(res, 200, std::move(w).take());
  });

  router.get("/api/me", [&state](const httplib::Request& req, httplib::Response& res) {
    std::optional<Member> member = session_member(state, req, res);
    if (!member) return;
    reply_json(res, 200, me_json(*member, state.custom.points()));
  });

  router.post("/api/auth/logout", [&state](const httplib::Request& req, httplib::Response& res) {
    if (std::optional<std::string> token = bearer_token(req)) state.members.end_session(*token);
    res.status = 204;
  });

  router.get(R"(/m/channels/([a-z0-9-]+)\.json)", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!access_granted(state, req, res)) return;
    const DemoChannel* channel = find_channel(req.matches[1].str());
    if (channel == nullptr || !channel->members_only()) return reply_error(res, 404, "no such channel");
    reply_json(res, 200, channel_json(state.origin, *channel, state.started));
  });

  router.get(R"(/m/custom/([A-Za-z0-9-]+)\.json)", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!access_granted(state, req, res)) return;
    std::optional<CustomSubscription> subscription = state.custom.find_by_combo(req.matches[1].str());
    if (!subscription) return reply_error(res, 404, "no such subscription");
    reply_json(res, 200, custom_channel_json(state.origin, *subscription, state.started));
  });
}

}  // namespace kivora::demo
