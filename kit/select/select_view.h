#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/unique_function.h"
#include "framework/app/entity_handle.h"
#include "framework/elements/div/scroll_handle.h"
#include "framework/elements/drawn_bounds.h"
#include "framework/elements/element.h"
#include "framework/focus/focus_map.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/window/element_id.h"
#include "kit/input/input_state.h"
#include "kit/select/list_model.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// What the drawn select's listeners do to its states; the typed element fills them in.
struct SelectActions {
  // The closed select clicked, or Enter, Space or Down on it: the drop-down opens or closes.
  base::UniqueFunction<void(brix::Window&, brix::App&)> toggle;
  // A click outside, or the focus gone from the window or to another control.
  base::UniqueFunction<void(brix::Window&, brix::App&)> dismiss;
  base::UniqueFunction<void(size_t row, brix::App&)> hover;
  base::UniqueFunction<void(size_t row, brix::Window&, brix::App&)> choose;
  base::UniqueFunction<void(ListKey key, size_t page, brix::App&)> move;
  // Enter in the drop-down: the highlighted row is chosen.
  base::UniqueFunction<void(brix::Window&, brix::App&)> confirm;
  // Escape in the drop-down.
  base::UniqueFunction<void(brix::Window&, brix::App&)> cancel;
  // The select moved under its open drop-down: the next frame places it again.
  base::UniqueFunction<void(brix::App&)> redraw;
};

// One frame of a select, read from its states.
struct SelectFrame {
  brix::ElementId id;
  // The selected item's label, or the placeholder when nothing is selected.
  brix::SharedString text;
  bool placeholder = true;
  bool open = false;
  bool disabled = false;
  std::optional<brix::Pixels> width;
  std::optional<brix::Pixels> list_width;
  brix::FocusHandle focus;
  // Where the last frame drew the closed select, in the window; this frame's paint records
  // it again.
  std::shared_ptr<brix::DrawnBounds> anchor;
  // The drop-down's query input, rows (the labels the query lets through), highlighted row
  // and the selected item's row, when the query shows it.
  brix::Entity<InputState> query;
  std::vector<brix::SharedString> rows;
  std::optional<size_t> highlighted;
  std::optional<size_t> selected_row;
  brix::ScrollHandle scroll;
  std::shared_ptr<SelectActions> actions;
};

brix::AnyElement render_select(SelectFrame frame, brix::Window& window, brix::App& app);

}  // namespace brix_kit
