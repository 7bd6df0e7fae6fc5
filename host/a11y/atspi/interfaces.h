#pragma once

#include <gio/gio.h>

namespace host::a11y::atspi {

// The interfaces the application's objects answer, as the bus describes them: the
// application root has Accessible and Application, every node Accessible, Component and
// Action. Parsed once, kept for the process.
GDBusInterfaceInfo* accessible_interface();
GDBusInterfaceInfo* application_interface();
GDBusInterfaceInfo* component_interface();
GDBusInterfaceInfo* action_interface();
// Tools may ask for every object at once; the application answers none, so each is read as
// it is needed.
GDBusInterfaceInfo* cache_interface();
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";

inline constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
inline constexpr const char* kApplication = "org.a11y.atspi.Application";
inline constexpr const char* kComponent = "org.a11y.atspi.Component";
inline constexpr const char* kAction = "org.a11y.atspi.Action";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace host::a11y::atspi
