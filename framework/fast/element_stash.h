#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "framework/fast/splice.h"

namespace brix {

class App;
class Window;

// The window's stash of built view elements: a splice given up at request_layout or at
// prepaint parks its re-rendered descendants here, and the render that follows in the same
// frame takes them instead of rendering those views a second time.
namespace splice {

// Stashes each entry's element under its id; an element stashed before under the id goes.
void insert_stashed(Window& window, std::vector<SpliceEntry>& entries);
// Stashes every entry of a spliced view that gives up its splice.
void stash_element(Window& window, SplicedNodeState spliced);
// Takes the element stashed under the id: its layout keys are claimed again (and collected
// by the enclosing build), its element-state keys kept and its reads counted for the
// enclosing scope. Answers it with its root layout node.
std::optional<std::pair<view_layout::Stashed, LayoutId>> take_stashed(Window& window, const GlobalElementId& id,
                                                                      App& app);

}  // namespace splice
}  // namespace brix
