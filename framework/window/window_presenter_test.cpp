#include <gtest/gtest.h>

#include "framework/composition/composition_testing.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// A platform window that presents hands the framework's window its presenter when the
// window is made: the first frame reaches it without anyone setting it.
TEST(WindowPresenterTest, AWindowPresentsThroughItsPlatformWindowsPresenter) {
  testing::TestApp test;
  auto presenter = std::make_shared<testing::RecordingPresenter>();
  test.platform->set_window_presenter(presenter);
  {
    AppMut app = test.borrow();
    testing::open_test_window(*app);
  }
  test.platform->windows().back()->on_request_frame.call(FrameRequest{});
  EXPECT_EQ(presenter->drawn.size(), 1u);
}

}  // namespace
}  // namespace brix
