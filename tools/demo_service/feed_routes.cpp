// The bundle in its three languages, the channel documents, the feeds a user can add, the
// generated pictures and the article pages.

#include <fmt/format.h>

#include "src/core/digest/sha256.h"
#include "tools/demo_service/content.h"
#include "tools/demo_service/documents.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

namespace {

// Answers with an entity tag, and with 304 when the client already holds this body.
void reply_tagged(const httplib::Request& req, httplib::Response& res, std::string body, const char* type) {
  const std::string tag = fmt::format("\"{}\"", digest::short_sha256_hex(body));
  res.set_header("ETag", tag);
  if (req.get_header_value("If-None-Match") == tag) {
    res.status = 304;
    return;
  }
  res.set_content(body, type);
}

void reply_picture(DemoState& state, const httplib::Request& req, httplib::Response& res, PictureKind kind) {
  reply_tagged(req, res, state.pictures.get(req.matches[1].str(), kind), "image/png");
}

}  // namespace

void add_feed_routes(Router& router) {
  DemoState& state = router.state();

  router.get("/", [&state](const httplib::Request&, httplib::Response& res) {
    res.set_content(fmt::format("<!doctype html><html><body><h1>kivora demo service</h1>"
                                "<p>Bundle: <a href=\"{0}/feeds/thumb.json\">{0}/feeds/thumb.json</a></p>"
                                "</body></html>",
                                state.origin),
                    "text/html");
  });

  router.get(R"(/feeds(/zh-CN|/ja|/en)?/thumb\.json)", [&state](const httplib::Request& req, httplib::Response& res) {
    const std::string folder = req.matches[1].str();
    const std::string language = folder.empty() ? "en" : folder.substr(1);
    reply_tagged(req, res, bundle_json(state.origin, language, state.started), "application/json");
  });

  router.get(R"(/feeds/channels/([a-z0-9-]+)\.json)", [&state](const httplib::Request& req, httplib::Response& res) {
    const DemoChannel* channel = find_channel(req.matches[1].str());
    if (channel == nullptr || channel->members_only()) return reply_error(res, 404, "no such channel");
    reply_tagged(req, res, channel_json(state.origin, *channel, state.started), "application/json");
  });

  router.get("/feeds/external/photos.json", [&state](const httplib::Request& req, httplib::Response& res) {
    reply_tagged(req, res, photo_json_feed(state.origin, state.started), "application/feed+json");
  });

  router.get("/feeds/rss/wire.xml", [&state](const httplib::Request& req, httplib::Response& res) {
    reply_tagged(req, res, photo_rss(state.origin, state.started), "application/rss+xml");
  });

  router.get(R"(/images/([A-Za-z0-9-]+)\.png)", [&state](const httplib::Request& req, httplib::Response& res) {
    reply_picture(state, req, res, PictureKind::wallpaper);
  });

  router.get(R"(/images/thumbs/([A-Za-z0-9-]+)\.png)", [&state](const httplib::Request& req, httplib::Response& res) {
    reply_picture(state, req, res, PictureKind::thumbnail);
  });

  router.get(R"(/favicon/([a-z0-9-]+)\.png)", [&state](const httplib::Request& req, httplib::Response& res) {
    reply_picture(state, req, res, PictureKind::icon);
  });

  router.get(R"(/articles/([A-Za-z0-9-]+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(article_html(req.matches[1].str()), "text/html");
  });
}

}  // namespace kivora::demo
