#pragma once

#include <memory>

#include "framework/app/http_client.h"
#include "src/runtime/task.h"
#include "src/service/net/http_client.h"

namespace kivora {

// The program's own HTTP client, with its body limit, time-outs and redirect rules, as the
// client the UI framework fetches image addresses with. Each request runs as a task on the
// program's run time; its answer reaches the framework's future from that thread.
std::shared_ptr<brix::HttpClient> image_http_client(std::shared_ptr<net::HttpClient> client, rt::Handle runtime);

}  // namespace kivora
