#include "host/win/drop_target.h"

#include <gtest/gtest.h>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace host::win {
namespace {

TEST(UriListTest, OnlyLocalFilesBecomePaths) {
  struct Case {
    const char* list;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"file:///home/a.png\r\nfile:///home/b.png\r\n", {"/home/a.png", "/home/b.png"}},
      {"file:///x\nfile:///y", {"/x", "/y"}},                       // bare newlines, no final one
      {"# a comment\r\nfile:///x\r\n", {"/x"}},
      {"file://localhost/srv/f", {"/srv/f"}},
      {"FILE:///upper", {"/upper"}},
      {"file:/single/slash", {"/single/slash"}},
      {"file:///with%20space/%E4%B8%AD.txt", {"/with space/\xE4\xB8\xAD.txt"}},
      {"file://otherhost/etc/passwd", {}},                         // another machine's file
      {"http://example.org/a.png\r\nsmb://server/share", {}},     // other schemes
      {"file:///bad%zzescape\r\nfile:///cut%2", {}},               // broken escapes
      {"file:///nul%00inside", {}},
      {"file:relative/path", {}},
      {"file:///q?x=1", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(local_paths_from_uri_list(c.list), c.paths) << c.list;
}

struct CountingTarget : DropTarget {
  DropEffect drag_enter(const DragData&, Point) override { return DropEffect::copy; }
  DropEffect drag_over(Point) override { return DropEffect::copy; }
  void drag_leave() override {}
  DropEffect drop(const DragData&, Point) override { return DropEffect::copy; }
};

class HostWinHeadlessWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
    auto made = create_window({.class_name = testing::recording_class(r), .bounds = {10, 20, 300, 200}});
    ASSERT_TRUE(made.ok());
    w = *made;
  }
  void TearDown() override {
    (void)destroy_window(w);
    set_headless_dpi(96);
    while (peek_message()) {
    }
  }
  std::shared_ptr<testing::Recorder> r = std::make_shared<testing::Recorder>();
  WindowHandle w;
};

TEST_F(HostWinHeadlessWindowTest, OneDropTargetPerWindowUntilRevoked) {
  auto target = std::make_shared<CountingTarget>();
  ASSERT_TRUE(register_drag_drop(w, target).ok());
  EXPECT_EQ(drop_target(w), target);
  EXPECT_FALSE(register_drag_drop(w, std::make_shared<CountingTarget>()).ok());
  ASSERT_TRUE(revoke_drag_drop(w).ok());
  EXPECT_EQ(drop_target(w), nullptr);
  EXPECT_FALSE(revoke_drag_drop(w).ok());
  EXPECT_FALSE(register_drag_drop(WindowHandle{999999}, target).ok());
}

TEST_F(HostWinHeadlessWindowTest, PropertiesAreKeptByName) {
  EXPECT_EQ(get_prop(w, "NonRudeHWND"), 0u);
  EXPECT_TRUE(set_prop(w, "NonRudeHWND", 1));
  EXPECT_EQ(get_prop(w, "NonRudeHWND"), 1u);
  EXPECT_EQ(get_prop(w, "Other"), 0u);
  EXPECT_EQ(remove_prop(w, "NonRudeHWND"), 1u);
  EXPECT_EQ(get_prop(w, "NonRudeHWND"), 0u);
  EXPECT_EQ(remove_prop(w, "NonRudeHWND"), 0u);
  EXPECT_FALSE(set_prop(WindowHandle{999999}, "NonRudeHWND", 1));
}

TEST_F(HostWinHeadlessWindowTest, ADpiChangeSuggestsTheScaledSize) {
  Rect suggested{};
  r->answer = [&](WindowHandle, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m == msg::dpi_changed) suggested = *reinterpret_cast<const Rect*>(lp);
    return std::nullopt;
  };
  EXPECT_EQ(dpi_for_window(w), 96u);
  set_headless_dpi(144);
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::dpi_changed) == 1; }));
  EXPECT_EQ(r->only(msg::dpi_changed)[0].wparam, (uint64_t{144} << 16) | 144);
  EXPECT_EQ(suggested, (Rect{10, 20, 450, 300}));
  EXPECT_EQ(dpi_for_window(w), 144u);

  // The same value again is no change.
  set_headless_dpi(144);
  ASSERT_TRUE(post_message(w, msg::app, 0, 0).ok());
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::app) == 1; }));
  EXPECT_EQ(r->count(msg::dpi_changed), 1u);
}

TEST_F(HostWinHeadlessWindowTest, TheEnvironmentFixesTheDpi) {
  ::setenv(kDpiOverrideVariable, "192", 1);
  EXPECT_EQ(dpi_for_window(w), 192u);
  ::setenv(kDpiOverrideVariable, "not a number", 1);
  EXPECT_EQ(dpi_for_window(w), 96u);
  ::unsetenv(kDpiOverrideVariable);
}

}  // namespace
}  // namespace host::win
