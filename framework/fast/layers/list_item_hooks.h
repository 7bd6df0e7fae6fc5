#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/fast/layers/list_planning.h"

namespace brix {

class App;
class Window;

// The hooks a list calls while it lays out and prepaints its items, recording into its
// layer's frame state what each item produced, so that the item's entry can replay it.
// Each does nothing unless the list's own layer recording is open.
namespace list_item_hooks {

// Where the entity read log stands (0 outside tracking), and the App's count of tracked
// updates, which bound what an item read and the updates it made.
uint64_t read_log_position();
uint64_t lease_count(App& app);

// The per-thread slot an item renderer fills just before it builds an item's element.
std::optional<ListItemContext>& item_context();

// The list's layer id: the window's element id path and the list's identity.
GlobalElementId layer_id(Window& window, uint64_t identity);

// Empties the item context and answers it with where the logs stand, when the list's layer
// is recording its items and no measurement is running.
std::optional<TakenListItemContext> take_context(Window& window, App& app);

// Notes one build and measurement of the item, with what it read and touched since the
// context was taken.
void register_item(Window& window, App& app, uint64_t key, const std::optional<TakenListItemContext>& context);

// Opens the item's recording; answers whether it did and the lease count.
std::pair<bool, uint64_t> begin_item(Window& window, App& app, uint64_t owner, uint64_t key);

// Closes the open item into its record.
void finish_item(Window& window, App& app, uint64_t owner);

// Just before one item's prepaint: the previous item closes, this one opens, and its origin
// follows the anchor by the known heights between them.
void start_item_prepaint(Window& window, App& app, uint64_t owner, uint64_t index, Point<Pixels>& origin,
                         list_planning::ItemHeight& height);

// The recording a list layer opens while it lays out and paints its items. Its hitbox region
// reaches far past the viewport, so that the masks of item hitboxes stay usable after a scroll.
LayerPaintRecord new_paint_record(const GlobalElementId& id, const ListLayerState& state);

}  // namespace list_item_hooks

}  // namespace brix
