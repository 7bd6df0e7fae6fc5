#include "src/service/telemetry/counters.h"

#include <limits>

namespace kivora::telemetry {

void raise(uint32_t& counter, uint32_t by) {
  counter = by > std::numeric_limits<uint32_t>::max() - counter ? std::numeric_limits<uint32_t>::max() : counter + by;
}

void count_source_click(TelemetryState& telemetry, const std::string& source_name) {
  raise(telemetry.source_clicks[source_name]);
}

}  // namespace kivora::telemetry
