#pragma once

// Raising the usage counters of State.telemetry. They saturate at the u32 maximum; only an
// accepted report lowers them, by what it carried (subtract_sent), so counts made while a
// report is under way survive it. Callers raise them only while send_telemetry is on.

#include <cstdint>
#include <string>

#include "src/core/store/telemetry_state.h"

namespace kivora::telemetry {

// counter + by, or the u32 maximum when that does not fit.
void raise(uint32_t& counter, uint32_t by = 1);

// One more opened article of the news source (an entry starts at 0).
void count_source_click(TelemetryState& telemetry, const std::string& source_name);

}  // namespace kivora::telemetry
