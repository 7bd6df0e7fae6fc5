// The usage reports. What arrived is in the recorder (DemoService::telemetry_reports).

#include "tools/demo_service/router.h"

namespace kivora::demo {

void add_telemetry_routes(Router& router) {
  router.post("/api/telemetry", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Content-Type") != "application/json") {
      return reply_error(res, 415, "expected application/json");
    }
    if (!json_object_body(req, res)) return;
    res.status = 204;
  });
}

}  // namespace kivora::demo
