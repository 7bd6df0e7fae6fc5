/*
 * Checks that prepaint places a measured text silently, and that it reports and measures one that
 * reached it unmeasured. Both tests read the outcome from the layout cell and the reports from the
 * captured log, which is emptied beforehand so that only the lines of the call under test are
 * counted.
 */
#include "framework/elements/text/text_prepaint.h"

#include <gtest/gtest.h>

#include "framework/elements/text/text_measure.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/small_text_style.h"
#include "framework/text_system/text_style.h"
#include "framework/window/window.h"
#include "host/shell/testing/fresh_process.h"

namespace brix {
namespace {

using host::shell::testing::expect_passes_in_fresh_process;
using testing::in_a_test_window;
using testing::LogCapture;
using testing::small_text;

Bounds<Pixels> bounds(float x, float y, float width, float height) {
  return {{Pixels(x), Pixels(y)}, {Pixels(width), Pixels(height)}};
}

// Reports of misuse go to the log as errors the first time in a process and at Debug level
// after that: the reports are made in a fresh copy of the test program, which no other test's
// report has reached.
TEST(TextPrepaintTest, AnUnmeasuredTextIsReportedAndMeasuredAsPlainTextInItsBounds) {
  // The order of the cases matters: the first report in the process is the Error, the later ones
  // are Debug. Bounds 40 px wide wrap "hello world" into two rows, while bounds without a width
  // leave it on one row of 66 px. In the last case the longer paragraph has 28 glyphs, so 168 px.
  // Its message quotes the first 32 characters, counted before escaping, and puts the ellipsis
  // after the closing quote.
  struct Case {
    std::string_view text;
    Bounds<Pixels> bounds;
    base::log::Level level;
    std::string message;
    Size<float> measured;
  } cases[] = {
      {"hello world",
       bounds(5, 5, 40, 100),
       base::log::Level::Error,
       "text reached prepaint unmeasured; measured there as plain text: \"hello world\"",
       {40, 40}},
      {"hello world",
       bounds(0, 0, 0, 0),
       base::log::Level::Debug,
       "text reached prepaint unmeasured; measured there as plain text: \"hello world\"",
       {66, 20}},
      {"say \"hi\"\tthen\nmore and more and more words",
       bounds(0, 0, 1000, 100),
       base::log::Level::Debug,
       "text reached prepaint unmeasured; measured there as plain text: "
       "\"say \\\"hi\\\"\\tthen\\nmore and more and \"\u2026",
       {168, 40}},
  };
  base::log::Level level = base::log::max_level();
  // The repeated reports come at Debug level and would not reach the capture under a stricter
  // maximum; the old level is put back at the end.
  base::log::set_max_level(base::log::Level::Debug);
  expect_passes_in_fresh_process([&] {
    in_a_test_window([&](Window& window, App&) {
      window.with_text_style(small_text(), [&] {
        LogCapture::installed().take();
        for (const Case& c : cases) {
          // A new layout for each case starts with an empty cell, which is what makes prepaint
          // report it.
          TextLayout layout = new_text_layout();
          prepaint_text_element(layout, c.bounds, SharedString(c.text), window);
          std::vector<LogCapture::Line> lines = LogCapture::installed().take();
          ASSERT_EQ(lines.size(), 1u) << c.text;
          EXPECT_EQ(lines[0].level, c.level) << c.text;
          EXPECT_EQ(lines[0].target, "brix::fast::text");
          EXPECT_EQ(lines[0].message, c.message);
          auto cell = layout->borrow();
          ASSERT_TRUE(cell->has_value());
          // The size shows that prepaint measured the text, and the checks after it that the same
          // call also placed it.
          EXPECT_EQ((*cell)->size->width.value, c.measured.width) << c.text;
          EXPECT_EQ((*cell)->size->height.value, c.measured.height) << c.text;
          EXPECT_TRUE((*cell)->prepainted);
          EXPECT_EQ((*cell)->bounds, c.bounds);
        }
      });
    });
  });
  base::log::set_max_level(level);
}

TEST(TextPrepaintTest, AMeasuredTextIsPlacedInItsBoundsSilently) {
  in_a_test_window([](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      TextLayout layout = new_text_layout();
      // Shares the layout with the prepaint below, so measuring here is what keeps that call from
      // reporting.
      TextMeasure text(layout, SharedString("hello"), {}, window);
      text.measure_fast_text({}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, window.text_system());
      // Drops what was logged up to here, so that the check for silence covers the prepaint alone.
      LogCapture::installed().take();
      prepaint_text_element(layout, bounds(3, 4, 30, 20), SharedString("hello"), window);
      EXPECT_TRUE(LogCapture::installed().take().empty());
      EXPECT_TRUE((*layout->borrow())->prepainted);
      EXPECT_EQ((*layout->borrow())->bounds, bounds(3, 4, 30, 20));
    });
  });
}

}  // namespace
}  // namespace brix
