#pragma once

#include <gtest/gtest.h>

#include "framework/testing/retained_tree_views.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/scoped_env.h"

namespace brix::testing {

// A window of a test App, drawn frame by frame.
struct CountedTestWindow {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle;

  // Draws a frame and answers what the retained path counted.
  RetainedDrawCounts draw() {
    RetainedDrawCounts counts;
    with_window([&](Window& window, App& app) {
      window.draw(app).clear(app.element_arena());
      counts = window.retained().counts;
    });
    return counts;
  }
  template <class F>
  void with_window(F&& f) {
    EXPECT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
};

// A window on a page of 3 sections of 4 rows of 3 cells, opened with view retention on or
// off (it draws its first frame as it opens), with some of its views laid out as boxes.
struct RetainedPageWindow : CountedTestWindow {
  PageModels models;

  explicit RetainedPageWindow(bool retention, Boxes boxes = Boxes::None) {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    handle = app->open_window<PageView>({}, [&](Window&, App& app) { return make_page(app, 3, 4, 3, models, boxes); })
                 .value();
  }
};

}  // namespace brix::testing
