#pragma once

#include <chrono>
#include <string>

namespace kivora::demo {

struct DemoOptions {
  // Loopback only: the demo service is for this machine.
  std::string bind = "127.0.0.1";
  int port = 0;  // 0: a free port
  // What the device sign-in's start answer tells the client.
  std::chrono::seconds poll_interval{5};
  std::chrono::seconds device_lifetime{600};
  // How long an access token lives.
  std::chrono::seconds access_lifetime{3600};
};

}  // namespace kivora::demo
