#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/unique_function.h"
#include "framework/elements/active_drag.h"
#include "framework/elements/element_window.h"
#include "framework/support/any_box.h"
#include "framework/support/type_id.h"

namespace brix {

class StyleRefinement;

// What an element drags: its value, and what builds the dragged view given the value, the
// pointer's offset into the element, the window and the App.
struct DragSource {
  AnyBox value;
  base::UniqueFunction<AnyView(const AnyBox&, Point<Pixels>, ElementWindow&, App&)> build_view;
};

using DropListener = base::UniqueFunction<void(const AnyBox&, ElementWindow&, App&)>;
using DropPredicate = std::shared_ptr<base::UniqueFunction<bool(const AnyBox&, ElementWindow&, App&)>>;
using DragOverStyle = std::shared_ptr<base::UniqueFunction<StyleRefinement(const AnyBox&, ElementWindow&, App&)>>;

}  // namespace brix
