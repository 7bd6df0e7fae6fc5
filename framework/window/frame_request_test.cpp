#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "framework/composition/composition_surface.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"
#include "framework/window/frame_measurement.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

constexpr Duration kThirtyHz{0, 33'333'000};

struct CountingPresenter final : CompositionPresenter {
  int presents = 0;
  void draw(const Scene&) override { ++presents; }
  void present_via_composition(std::vector<SurfaceSceneRanges>, const Scene&) override { ++presents; }
  base::Result<void> update_composition_tree(const std::vector<CompositionSurfaceEntry>&) override { return {}; }
};

Duration ms(double millis) { return Duration(0, static_cast<uint32_t>(millis * 1'000'000)); }

// A window served by its frame request callback on a fake clock. The first frame has been
// presented; the window is clean.
struct FrameRequestFixture {
  TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  std::shared_ptr<CountingPresenter> presenter = std::make_shared<CountingPresenter>();

  explicit FrameRequestFixture(WindowParams params = {}) {
    {
      AppMut app = test.borrow();
      handle = testing::open_test_window(*app, std::move(params));
      native = test.platform->windows().back();
      EXPECT_TRUE(
          app->update_window(handle.id, [&](AnyView, Window& window, App&) { window.set_presenter(presenter); }));
    }
    request();
    presenter->presents = 0;
  }

  template <class F>
  auto with_window(F&& f) {
    AppMut app = test.borrow();
    auto result = app->update_window(handle.id, [&](AnyView, Window& window, App& app) { return f(window, app); });
    EXPECT_TRUE(result.ok());
    if constexpr (!std::is_void_v<std::invoke_result_t<F&, Window&, App&>>) return *result;
  }
  void dirty() {
    with_window([](Window& window, App&) { window.refresh(); });
  }
  bool is_dirty() {
    return with_window([](Window& window, App&) { return window.invalidator()->is_dirty(); });
  }
  void set_active(bool active) {
    with_window([&](Window& window, App& app) { window.active_status_changed(active, app); });
  }
  void request(FrameRequest request = {}) { native->on_request_frame.call(request); }
  void advance(Duration by) { test.platform->dispatcher()->advance_clock(by); }
  // Dirties the window, asks for a frame, and answers whether it was drawn.
  bool dirty_request_draws(FrameRequest request = {}) {
    dirty();
    int before = presenter->presents;
    this->request(request);
    return presenter->presents > before && !is_dirty();
  }
};

WindowParams thirty_hz_when_inactive() {
  WindowParams params;
  params.inactive_frame_interval = kThirtyHz;
  params.power_saving_frame_interval = kThirtyHz;
  params.pressure_frame_interval = Duration(0, 16'667'000);
  return params;
}

TEST(FrameRequestTest, ACleanIdleWindowNeitherDrawsNorPresentsNorAsksAgain) {
  FrameRequestFixture f;
  size_t asked = f.native->frame_requests;
  for (int i = 0; i < 3; ++i) {
    f.advance(ms(16.7));
    f.request();
  }
  EXPECT_EQ(f.presenter->presents, 0);
  EXPECT_EQ(f.native->frame_requests, asked);
}

TEST(FrameRequestTest, TheEndOfAnUpdateAsksAFrameOnlyOfAWindowThatIsDirtyOrAwaitsItsNextFrame) {
  struct Case {
    const char* window;
    void (*change)(Window&);
    size_t asked;
  };
  const Case cases[] = {
      {"drawn and presented", [](Window&) {}, 0},
      {"awaiting its next frame", [](Window& window) { window.on_next_frame([](Window&, App&) {}); }, 1},
      {"marked, then asked again by the flush", [](Window& window) { window.invalidator()->set_dirty(true); }, 2},
  };
  for (const Case& c : cases) {
    FrameRequestFixture f;
    size_t before = f.native->frame_requests;
    f.with_window([&](Window& window, App&) { c.change(window); });
    EXPECT_EQ(f.native->frame_requests - before, c.asked) << c.window;
  }
}

TEST(FrameRequestTest, ADirtyWindowDrawsPresentsOnceAndThenRests) {
  FrameRequestFixture f;
  EXPECT_TRUE(f.dirty_request_draws());
  EXPECT_FALSE(f.with_window([](Window& window, App&) { return window.needs_present(); }));
  f.request();
  EXPECT_EQ(f.presenter->presents, 1);
}

TEST(FrameRequestTest, AnInactiveWindowKeepsItsThirtyHertzGrid) {
  FrameRequestFixture f(thirty_hz_when_inactive());
  f.set_active(false);
  f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
  EXPECT_TRUE(f.dirty_request_draws()) << "the first request after the interval starts the grid";
  std::vector<bool> drawn;
  for (int i = 0; i < 8; ++i) {
    f.advance(Duration(0, 16'666'500));
    drawn.push_back(f.dirty_request_draws());
  }
  EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, true, false, true, false, true}));
}

TEST(FrameRequestTest, ARequestUpToOneMillisecondEarlyIsOnTime) {
  struct Case {
    Duration after;
    bool drawn;
  };
  for (Case c : {Case{ms(32.333), true}, Case{ms(32.233), false}, Case{ms(33.333), true}}) {
    FrameRequestFixture f(thirty_hz_when_inactive());
    f.set_active(false);
    f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
    ASSERT_TRUE(f.dirty_request_draws());
    f.advance(c.after);
    EXPECT_EQ(f.dirty_request_draws(), c.drawn) << duration_text(c.after);
  }
}

TEST(FrameRequestTest, ALateFrameMovesTheGridOnlyWhenMoreThanAQuarterLate) {
  // 20 ms late on a 33.333 ms interval: the grid restarts at the request, so a request
  // 33.333 ms after it is on time but one 30 ms after it is not.
  for (bool late : {true, false}) {
    FrameRequestFixture f(thirty_hz_when_inactive());
    f.set_active(false);
    f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
    ASSERT_TRUE(f.dirty_request_draws());
    Duration lateness = late ? ms(20) : ms(8);
    f.advance(Duration(0, kThirtyHz.nanos + lateness.nanos));
    ASSERT_TRUE(f.dirty_request_draws());
    f.advance(ms(30));
    EXPECT_EQ(f.dirty_request_draws(), !late) << "late by " << duration_text(lateness);
  }
}

TEST(FrameRequestTest, AForcedDrawSurvivesDeferralAndThrottling) {
  FrameRequestFixture f(thirty_hz_when_inactive());
  f.set_active(false);
  f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
  ASSERT_TRUE(f.dirty_request_draws());
  {
    AppMut busy = f.test.borrow();
    f.request(FrameRequest{.force_draw = true});
  }
  f.test.run_until_parked();  // the deferred request's replay dirties the window
  f.with_window([](Window& window, App&) { window.invalidator()->set_dirty(false); });
  int before = f.presenter->presents;
  f.advance(ms(10));
  f.request();
  EXPECT_EQ(f.presenter->presents, before) << "throttled";
  f.advance(ms(30));
  f.request();
  EXPECT_EQ(f.presenter->presents, before + 1) << "the force of the first request drew the clean window";
}

TEST(FrameRequestTest, AnInputBurstLiftsTheInactiveLimitButNotBatterySaver) {
  FrameRequestFixture f(thirty_hz_when_inactive());
  f.set_active(false);
  f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
  ASSERT_TRUE(f.dirty_request_draws());
  f.with_window([&](Window& window, App& app) {
    for (int i = 0; i < 6; ++i) window.input_burst().record_input(app.background_executor().now());
  });
  f.advance(ms(16.7));
  EXPECT_TRUE(f.dirty_request_draws()) << "bursting: the inactive interval is lifted";
  f.advance(ms(16.7));
  int before = f.presenter->presents;
  f.request();
  EXPECT_EQ(f.presenter->presents, before + 1) << "a clean frame presents during the burst";

  f.test.platform->set_power_state(1);
  f.test.platform->power_saving_changed.call();
  f.advance(ms(16.7));
  EXPECT_FALSE(f.dirty_request_draws()) << "battery saver still limits to 30 Hz";
  f.advance(Duration(1, 0));
  EXPECT_TRUE(f.dirty_request_draws());
  f.advance(ms(16.7));
  EXPECT_FALSE(f.dirty_request_draws()) << "an active window under battery saver too";
}

TEST(FrameRequestTest, PresentNowIsServedAtOnceAndRestartsTheCadence) {
  FrameRequestFixture f(thirty_hz_when_inactive());
  f.set_active(false);
  f.advance(kThirtyHz);  // the frame that opened the window is an interval behind
  ASSERT_TRUE(f.dirty_request_draws());
  f.advance(ms(1));
  EXPECT_TRUE(f.dirty_request_draws(FrameRequest{.present_now = true}));
  f.advance(ms(32.5));
  EXPECT_TRUE(f.dirty_request_draws()) << "the grid restarted at the present-now frame";
}

TEST(FrameRequestTest, FramePressureAppliesFromLevelTwo) {
  FrameRequestFixture f(thirty_hz_when_inactive());
  f.test.platform->set_frame_pressure_level(1);
  ASSERT_TRUE(f.dirty_request_draws());
  f.advance(ms(8));
  EXPECT_TRUE(f.dirty_request_draws());
  f.test.platform->set_frame_pressure_level(2);
  f.advance(ms(8));
  EXPECT_FALSE(f.dirty_request_draws());
  f.advance(ms(8));
  EXPECT_TRUE(f.dirty_request_draws());
}

TEST(FrameRequestTest, NextFrameCallbacksRunBeforeTheDrawAndMayDirtyIt) {
  FrameRequestFixture f;
  f.with_window([](Window& window, App&) { window.on_next_frame([](Window& window, App&) { window.refresh(); }); });
  f.request();
  EXPECT_EQ(f.presenter->presents, 1);
  EXPECT_FALSE(f.is_dirty());
}

TEST(FrameRequestTest, AWindowClosedByANextFrameCallbackLogsEachLaterStepAndTheRequestCompletes) {
  FrameRequestFixture f;
  testing::LogCapture& log = testing::LogCapture::installed();
  f.with_window([](Window& window, App&) {
    window.on_next_frame([](Window& window, App&) { window.remove(); });
    window.refresh();
  });
  log.take();
  f.request();
  std::vector<std::string> errors;
  for (const testing::LogCapture::Line& line : log.take()) {
    if (line.level == base::log::Level::Error) errors.push_back(line.message);
  }
  std::string id = fmt::format("{}", f.handle.id);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "drawing and presenting frame for window " + id + ": window not found",
                        "scheduling follow-up frame for window " + id + ": window not found",
                    }));
  EXPECT_EQ(f.presenter->presents, 0);
}

TEST(FrameMeasurementTest, OnlyOneAndTrueTurnTheSwitchOn) {
  struct Case {
    std::optional<std::string_view> value;
    bool on;
  };
  for (Case c : {Case{"1", true}, Case{"true", true}, Case{"TRUE", false}, Case{"yes", false}, Case{"0", false},
                 Case{"", false}, Case{std::nullopt, false}}) {
    EXPECT_EQ(measurement_switch_value_on(c.value), c.on) << c.value.value_or("(unset)");
  }
}

TEST(FrameMeasurementTest, DurationsPrintInTheirLargestUnitWithTheWholeFraction) {
  struct Case {
    Duration span;
    std::string text;
  };
  for (const Case& c :
       {Case{Duration(0, 7'500'000), "7.5ms"}, Case{Duration(0, 7'500'001), "7.500001ms"}, Case{Duration(1, 0), "1s"},
        Case{Duration(2, 500'000'000), "2.5s"}, Case{Duration(1, 1), "1.000000001s"},
        Case{Duration(0, 1'500), "1.5\u00b5s"}, Case{Duration(0, 999), "999ns"}, Case{Duration(), "0ns"},
        Case{Duration(0, 16'000'000), "16ms"}}) {
    EXPECT_EQ(duration_text(c.span), c.text);
  }
  EXPECT_EQ(measurement_line("frame duration", Duration(0, 7'500'000)), "frame duration: 7.5ms\n");
}

TEST(InputBurstTrackerTest, SixDirtyingInputsWithinAHundredMillisecondsStartASecondLongBurst) {
  InputBurstTracker tracker(Instant{10, 0});
  EXPECT_FALSE(tracker.burst_active(Instant{10, 0}));
  for (uint32_t i = 0; i < 5; ++i) tracker.record_input(Instant{10, i * 30'000'000});
  EXPECT_FALSE(tracker.burst_active(Instant{10, 130'000'000})) << "spread over more than 100 ms";
  InputBurstTracker quick(Instant{10, 0});
  for (uint32_t i = 0; i < 6; ++i) quick.record_input(Instant{10, i * 20'000'000});
  EXPECT_TRUE(quick.burst_active(Instant{11, 99'999'999}));
  EXPECT_FALSE(quick.burst_active(Instant{11, 100'000'000}));
}

TEST(InputBurstTrackerTest, AFloodOfInputAtOneInstantKeepsOnlyWhatDecidesTheBurst) {
  InputBurstTracker tracker(Instant{10, 0});
  for (int i = 0; i < 10'000; ++i) tracker.record_input(Instant{10, 5});
  EXPECT_EQ(tracker.recent_inputs.size(), 6u);
  EXPECT_TRUE(tracker.burst_active(Instant{10, 6}));
}

}  // namespace
}  // namespace brix
