#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/a11y/atspi/bridge.h"

namespace host::a11y::atspi {

// What answering a tool needs of the bridge, on the main thread.
struct AnswerContext {
  std::string own_name;                                   // the application's unique name on the bus
  std::pair<std::string, std::string> parent{"", ""};     // the registry's root, the application's parent
  int32_t* application_id = nullptr;                      // set by the registry
  std::vector<std::pair<uint64_t, WindowLink*>> windows;  // in the order they were published
};

// Answers one question of a tool (a method call or a property read or write) and hands the
// invocation back to the bus.
void answer(const AnswerContext& context, GDBusMethodInvocation* invocation);

// The windows whose trees answering the question reads: every published window, one, or none.
struct TreesRead {
  bool every_window = false;
  std::optional<uint64_t> window;
};
TreesRead trees_read_by(GDBusMethodInvocation* invocation);

// A tool asks a node to act: the Action interface's DoAction (the node's action at an index)
// or the Component interface's GrabFocus (its focus action). None for any other question.
struct ActionAsked {
  uint64_t window = 0;
  NodeId node = 0;
  std::optional<int32_t> index;  // none: the focus
};
std::optional<ActionAsked> action_asked(GDBusMethodInvocation* invocation);
// Answers it through the window's callbacks, which pass it to the window; an unknown window
// or node answers that there is no such object.
void answer_action(const ActionAsked& asked, ToolCallbacks* callbacks, GDBusMethodInvocation* invocation);

}  // namespace host::a11y::atspi
