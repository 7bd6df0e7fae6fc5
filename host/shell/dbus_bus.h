#pragma once

#include <cstdint>

#include "base/result.h"

typedef struct _GDBusConnection GDBusConnection;

namespace host::shell {

enum class MessageBus : uint8_t { session, system };

// A connection of its own to the bus the environment names now (DBUS_SESSION_BUS_ADDRESS,
// DBUS_SYSTEM_BUS_ADDRESS), never GIO's process-wide one, so that it follows the address it
// was opened for and closing it touches no one else. The caller owns the reference.
base::Result<GDBusConnection*> connect_to_bus(MessageBus bus);

// Whether a well-known name has an owner on the connection's bus now.
bool bus_name_has_owner(GDBusConnection* connection, const char* name);

// How long a call to a desktop service may take before it counts as failed.
inline constexpr int kBusCallTimeoutMs = 2000;

}  // namespace host::shell
