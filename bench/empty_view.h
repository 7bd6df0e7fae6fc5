#pragma once

// An empty view: what every window costs before its content, the reference of the benchmarks
// that open or draw the program's windows. With `clicks`, each click on it is counted and draws
// the window again, as a page switch does.

#include <optional>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/window.h"

namespace kivora::bench {

struct EmptyView {
  int* clicks = nullptr;
  brix::AnyElement render(brix::Window&, brix::Context<EmptyView>& cx) {
    brix::Div root = brix::div().id("empty-root");
    root.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    brix::Background fill;
    fill.solid = brix::Hsla{0, 0, 0.98f, 1};
    root.style().background = fill;
    if (!clicks) return brix::AnyElement(std::move(root));
    return brix::AnyElement(std::move(root).on_click(
        [clicks = clicks, weak = cx.weak_entity()](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
          ++*clicks;
          if (std::optional<brix::Entity<EmptyView>> view = weak.upgrade())
            app.update_entity(*view, [](EmptyView&, brix::Context<EmptyView>& c) { c.notify(); });
        }));
  }
};

}  // namespace kivora::bench
