#include "framework/elements/active_drag.h"

#include "framework/app/app.h"

namespace brix {

ActiveDrag* active_drag(App& app) {
  std::optional<AnyBox>& drag = app.active_drag();
  return drag ? drag->get<ActiveDrag>() : nullptr;
}

}  // namespace brix
