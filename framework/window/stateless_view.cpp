#include "framework/window/stateless_view.h"

#include "base/panic.h"

namespace brix::detail {

void fail_stateless_view_rendered_twice() { base::fatal("a stateless view is rendered once per frame"); }
void fail_stateless_view_not_built() {
  base::fatal("internal error: entered unreachable code: a stateless view is always built");
}

}  // namespace brix::detail
