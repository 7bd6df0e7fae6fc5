#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/fast/retained_tree.h"

namespace brix {

class App;
class Window;

// The tests that decide whether a view's node of the last frame serves again, and the
// window's notes of the views it rendered. Reuse tests read the rendered frame's tree.
namespace node_store {

// At request_layout every change counts; at prepaint (a view laid out as one box) updates
// made while tracking do not.
enum class ReuseMode : uint8_t { RequestLayout, Prepaint };

// The index of the id's node in the rendered frame's tree when nothing it read or drew with
// changed and the window allows reuse; cheapest tests first.
std::optional<size_t> find_reusable(Window& window, const GlobalElementId& id, App& app, ReuseMode mode);
// Whether nothing the node's subtree read or hovered changed since it was recorded.
bool subtree_unchanged(const Window& window, const RetainedNode& node, App& app, ReuseMode mode);
// The second half of reuse at request_layout: the node's layout serves under the rem size
// and text style in effect and its layout keys can all be claimed. On success the node's
// element states stay alive, its reads count for the enclosing scope, and its root layout
// node is answered.
std::optional<LayoutId> text_style_matches(Window& window, size_t index, App& app);
// The prepaint-time test: the node sits where it sat, under the same opacity, content mask,
// text style and composition surface.
bool bounds_unchanged(Window& window, size_t index, const Bounds<Pixels>& bounds);
// Undoes this frame's claims of the node's recorded layout keys.
void release_layout(Window& window, size_t index);
// Whether a view being built was notified since the last draw.
bool any_rendered_view_dirty(const Window& window);

// What building the view again without its parent needs; none for a view at the root.
std::shared_ptr<const ViewSnapshot> snapshot_view_frame(Window& window, const AnyView* view,
                                                        std::optional<uint64_t> parent_hash);
// Notes the view as rendered in this draw; answers the App's update counter.
uint64_t note_view_seen(Window& window, App& app, EntityId view);
// Answers the entry it replaces.
std::optional<std::pair<uint64_t, uint64_t>> record_rendered_view(Window& window, EntityId view, uint64_t before,
                                                                  uint64_t after);

}  // namespace node_store
}  // namespace brix
