#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/unique_function.h"
#include "framework/any_box.h"
#include "framework/element/active_drag.h"
#include "framework/element/element_window.h"
#include "framework/type_id.h"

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
