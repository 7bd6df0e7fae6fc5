#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix::testing {

// Runs `body` inside an update of the one window of a fresh app.
inline void in_a_test_window(const std::function<void(Window&, App&)>& body) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { body(window, app); }));
}

}  // namespace brix::testing
