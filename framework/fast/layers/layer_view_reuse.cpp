/*
 * Lets a view skip rendering when a retained layer's last recording already holds it. While a
 * layer records, note_layer_prepaint_reads files a view's layout record and reads in the open
 * recording's table; in a later frame reuse_for_view looks the view up there and checks that
 * nothing it depended on has changed. A failed check answers nullopt, and the view's element
 * states and reads are passed on only once the last check has held.
 */
#include "framework/fast/layers/layer_view_reuse.h"

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/fast/layers/layer_element_table.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/node_store.h"
#include "framework/window/window.h"

namespace brix::window_layers {

namespace {

// The gates a layer's replay passes too: with any of them closed the views render.
bool window_allows_layer_reuse(Window& window, App& app) {
  const WindowLayers& layers = *window.retained().layers;
  // An open recording closes the gate as well: reuse_for_view files nothing in the new table, so a
  // view answered from an older layer would be missing from it.
  if (layers.map.empty() || layers.has_current()) return false;
  if (!window.scroll_layers_enabled() || !window.view_retention_enabled()) return false;
  if (window.full_redraw() || app.active_drag()) return false;
  const A11yTreeBuilder* a11y = window.a11y_tree();
  return a11y == nullptr || a11y->reuse_allowed();
}

// The entry of the first layer, in the map's order, whose recording holds the view.
const LayerViewEntry* find_entry(WindowLayers& layers, const GlobalElementId& id) {
  const LayerViewEntry* found = nullptr;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    // The walk goes on after a hit, so this test is what keeps the first entry. The answer points
    // into that layer's table and lasts no longer than the entry there.
    if (found || !layer.recorded_paint || !layer.recorded_paint->element_table) return;
    const auto& views = layer.recorded_paint->element_table->views;
    if (auto entry = views.find(id); entry != views.end()) found = &entry->second;
  });
  return found;
}

}  // namespace

void note_layer_prepaint_reads(Window& window, const GlobalElementId& id,
                               std::shared_ptr<const NodeLayoutRecord> layout, DependencySet reads) {
  WindowLayers& layers = *window.retained().layers;
  if (!layers.current) return;
  std::shared_ptr<LayerElementTable>& table = layers.current->element_table;
  // The table is made for the first view noted, so a recording without views has none, which
  // find_entry has to allow for.
  if (!table) table = std::make_shared<LayerElementTable>();
  table->views.insert_or_assign(id, LayerViewEntry{std::move(layout), std::move(reads)});
}

std::optional<LayerReusedView> reuse_for_view(Window& window, const GlobalElementId& id, EntityId view, App& app) {
  if (!window_allows_layer_reuse(window, app)) return std::nullopt;
  if (window.notified_views().contains(view)) return std::nullopt;
  if (window.retained().invalidated_ids.contains(id)) return std::nullopt;
  const LayerViewEntry* entry = find_entry(*window.retained().layers, id);
  // The first layer holding the view decides: no other is tried.
  if (entry == nullptr || !entry->layout) return std::nullopt;
  const NodeLayoutRecord& record = *entry->layout;
  // Rem size and text style reach the view from outside, so both are compared with what the layout
  // was recorded under.
  if (!(record.base_size == window.rem_size().value)) return std::nullopt;
  if (!text_style_equal(*record.text_style, *window.text_style())) return std::nullopt;
  if (is_stale(app, entry->reads, node_store::any_rendered_view_dirty(window)) ||
      cells_changed(window.retained().layers->invalidation, entry->reads)) {
    return std::nullopt;
  }
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  if (!engine->nodes_present(record.layout_keys)) return std::nullopt;
  // The view will not run this frame, so its recorded state keys are entered as accessed on its
  // behalf; otherwise its element states would not be kept.
  std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  accessed.insert(accessed.end(), record.state_keys.begin(), record.state_keys.end());
  // Without this the enclosing scope would miss what the view read, and a later change to it would
  // not make that scope stale.
  dependency_scope::merge_into_current(app, entry->reads);
  return LayerReusedView{record.root, entry->layout};
}

}  // namespace brix::window_layers
