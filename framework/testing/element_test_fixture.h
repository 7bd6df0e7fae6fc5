#pragma once

#include <gtest/gtest.h>

#include "framework/support/arena.h"
#include "framework/testing/element_test_window.h"
#include "framework/testing/test_app.h"

namespace brix::testing {

// A test of elements built in a frame's arena and drawn into an ElementTestWindow.
class ElementTestFixture : public ::testing::Test {
 protected:
  TestApp test;
  AppMut app_mut = test.borrow();
  App& app = *app_mut;
  ElementTestWindow window;
  Arena arena{kElementArenaChunkSize};
  ElementArenaScope scope{arena};
  // The view the frame's listeners notify.
  Entity<TestView> view = app.new_entity<TestView>([](Context<TestView>&) { return TestView{}; });

  void SetUp() override {
    window.view = view.entity_id();
    window.app = &app;
  }

  // Draws one frame of the element at the origin of a 200 × 200 window.
  void draw(AnyElement element) {
    element.prepaint_as_root({}, {AvailableSpace::definite(200), AvailableSpace::definite(200)}, window, app);
    element.paint(window, app);
    window.end_frame();
  }
};

}  // namespace brix::testing
