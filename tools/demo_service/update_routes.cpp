// The update feed: the list of versions with their packages' addresses and SHA-256 digests,
// and the packages.

#include "lib/json/writer.h"
#include "tools/demo_service/router.h"

namespace kivora::demo {

// The handlers refer to the router's DemoState itself, not to this local name, so the state has to
// live as long as the router serves.
void add_update_routes(Router& router) {
  DemoState& state = router.state();

  router.get("/client/win/releases.json", [&state](const httplib::Request&, httplib::Response& res) {
    json::Writer w;
    w.begin_object();
    w.key("versions");
    w.begin_array();
    // Read anew for each request, so the feed follows the releases as they stand at that moment.
    for (const Release& release : state.releases.list()) {
      w.begin_object();
      w.key("version");
      w.string(release.version);
      w.key("url");
      w.string(state.origin + release.package_path());
      w.key("sha256");
      w.string(release.sha256);
      w.end_object();
    }
    w.end_array();
    w.end_object();
    reply_json(res, 200, std::move(w).take());
  });

  // The version may hold digits and dots, such as 1.4.2. A path that fits the pattern but names no
  // release gets the 404 below.
  router.get(R"(/client/win/packages/kivora-[0-9.]+\.tar)", [&state](const httplib::Request& req, httplib::Response& res) {
    std::optional<Release> release = state.releases.find_by_path(req.path);
    if (!release) return reply_error(res, 404, "no such package");
    res.set_content(release->package, "application/x-tar");
  });
}

}  // namespace kivora::demo
