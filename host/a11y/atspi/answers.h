#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/a11y/atspi/bridge.h"

namespace host::a11y::atspi {

// What answering a tool needs of the bridge, on the main thread.
struct AnswerContext {
  std::string own_name;                                  // the application's unique name on the bus
  std::pair<std::string, std::string> parent{"", ""};    // the registry's root, the application's parent
  int32_t* application_id = nullptr;                     // set by the registry
  std::vector<std::pair<uint64_t, WindowLink*>> windows;  // in the order they were published
};

// Answers one question of a tool (a method call or a property read or write) and hands the
// invocation back to the bus.
void answer(const AnswerContext& context, GDBusMethodInvocation* invocation);

}  // namespace host::a11y::atspi
