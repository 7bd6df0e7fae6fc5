#pragma once

#include <cstdint>

#include "base/formatting.h"

namespace brix {

// The priority of background work. All foreground work runs at Medium.
enum class Priority : uint8_t {
  RealtimeAudio = 0,  // never queued: such work goes to spawn_realtime
  High = 1,
  Medium = 2,
  Low = 3,
};

// Names one foreground executor or one dedicated thread of a scheduler.
struct SessionId {
  uint16_t value = 0;
  friend bool operator==(SessionId, SessionId) = default;
};

}  // namespace brix

// "SessionId(3)"
template <>
struct fmt::formatter<brix::SessionId> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(brix::SessionId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "SessionId({})", id.value);
  }
};
