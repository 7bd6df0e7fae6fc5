#pragma once

#include <string>

#include "lib/json/date_time.h"
#include "tools/demo_service/custom_store.h"
#include "tools/demo_service/demo_options.h"
#include "tools/demo_service/members.h"
#include "tools/demo_service/pictures.h"
#include "tools/demo_service/recorder.h"
#include "tools/demo_service/releases.h"

namespace kivora::demo {

// Everything the routes share; each part guards itself.
struct DemoState {
  DemoState(DemoOptions options, std::string origin)
      : options(std::move(options)),
        origin(std::move(origin)),
        members(this->options.device_lifetime, this->options.access_lifetime),
        custom(this->origin),
        started(json::UtcTime::now()) {}

  const DemoOptions options;
  const std::string origin;  // "http://127.0.0.1:{port}"
  Recorder recorder;
  Members members;
  CustomStore custom;
  Releases releases;
  Pictures pictures;
  // Feed items are dated from here, so that documents stay the same while the service runs.
  const json::UtcTime started;
};

}  // namespace kivora::demo
