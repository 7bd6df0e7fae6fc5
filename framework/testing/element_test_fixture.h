#pragma once

#include <gtest/gtest.h>

#include "framework/elements/arena.h"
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
};

}  // namespace brix::testing
