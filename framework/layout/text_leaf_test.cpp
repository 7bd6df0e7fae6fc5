#include <gtest/gtest.h>

#include "framework/elements/text/text_measure.h"
#include "framework/layout/layout_engine.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/small_text_style.h"
#include "framework/text_system/text_style.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::in_a_test_window;
using testing::small_text;

constexpr uint64_t kKey = 7;
constexpr Hsla kRed{0, 1, 0.5f, 1};
constexpr Hsla kBlue{0.66f, 1, 0.5f, 1};

LayoutEngine& engine(Window& window) { return *window.layout_engine_slot(); }

// A text in the window's style: one run of `color` when given, else none.
std::shared_ptr<TextMeasure> leaf_text(Window& window, std::string_view text, std::optional<Hsla> color = {}) {
  std::vector<TextRun> runs;
  if (color) {
    runs.push_back(window.text_style()->to_run(text.size()));
    runs.back().color = *color;
  }
  return std::make_shared<TextMeasure>(new_text_layout(), SharedString(text), std::move(runs), window);
}

// The text's leaf, asked for by an element whose path hashes to `key`.
LayoutId text_leaf(Window& window, App& app, std::optional<uint64_t> key, std::shared_ptr<TextMeasure> text) {
  if (key) window.path_hashes().push_hash(*key);
  LayoutId node = request_text_layout(window, std::move(text), app);
  if (key) window.path_hashes().pop();
  return node;
}

TEST(TextLeafTest, ATextLeafWrapsAtItsParentsWidthAndTakesItsMaxContentWidthUnbounded) {
  struct Case {
    const char* name;
    Length parent_width;
    Size<AvailableSpace> room;
    Size<float> leaf;
  } cases[] = {
      {"wrapped in 100 px",
       Length::pixels(100),
       {AvailableSpace::definite(800), AvailableSpace::definite(600)},
       {100, 40}},
      {"max-content", Length::automatic(), {AvailableSpace::max_content(), AvailableSpace::max_content()}, {114, 20}},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App& app) {
      window.with_text_style(small_text(), [&] {
        LayoutId leaf = text_leaf(window, app, kKey, leaf_text(window, "hello world foo bar"));
        Style parent;
        parent.size.width = c.parent_width;
        LayoutId root = window.request_layout(parent, std::span(&leaf, 1));
        window.compute_layout(root, c.room, app);
        Bounds<Pixels> bounds = window.layout_bounds(leaf);
        EXPECT_EQ(bounds.size.width.value, c.leaf.width) << c.name;
        EXPECT_EQ(bounds.size.height.value, c.leaf.height) << c.name;
        const ClaimEntry* entry = engine(window).claim(kKey);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->measured);
        EXPECT_TRUE(entry->measure_cache->holds_measurements()) << c.name;
      });
    });
  }
}

// How the key's leaf of the next frame goes on from the last frame's.
enum class Outcome { KeptPrevious, ReplacedPrevious, Remeasured, MeasuredAfresh };

TEST(TextLeafTest, ATextOfTheNextFrameTakesOverThePreviousLayoutWhenNothingItIsLaidOutWithChanged) {
  struct Case {
    const char* name;
    std::string_view text;
    Hsla color;
    Outcome outcome;
  } cases[] = {
      {"the same text", "hello", kRed, Outcome::KeptPrevious},
      {"painted in another colour", "hello", kBlue, Outcome::ReplacedPrevious},
      {"another text of the same size", "world", kRed, Outcome::Remeasured},
      {"a longer text", "hello!", kRed, Outcome::MeasuredAfresh},
  };
  for (const Case& c : cases) {
    in_a_test_window([&](Window& window, App& app) {
      window.with_text_style(small_text(), [&] {
        Size<AvailableSpace> room{AvailableSpace::definite(800), AvailableSpace::definite(600)};
        auto first = leaf_text(window, "hello", kRed);
        LayoutId node = text_leaf(window, app, kKey, first);
        window.compute_layout(node, room, app);
        engine(window).end_frame();

        LayoutCounters before = engine(window).counters();
        auto second = leaf_text(window, c.text, c.color);
        EXPECT_EQ(text_leaf(window, app, kKey, second), node) << c.name;
        const LayoutCounters& after = engine(window).counters();
        const ClaimEntry& entry = *engine(window).claim(kKey);
        bool kept = c.outcome == Outcome::KeptPrevious;
        EXPECT_EQ(entry.element_state.get(), kept ? first.get() : second.get()) << c.name;
        EXPECT_EQ(engine(window).tree().is_dirty(node), c.outcome == Outcome::MeasuredAfresh) << c.name;
        bool checked = kept || c.outcome == Outcome::ReplacedPrevious;
        EXPECT_EQ(after.measured_reused_by_check - before.measured_reused_by_check, checked ? 1u : 0u) << c.name;
        EXPECT_EQ(after.measured_reused_by_remeasure - before.measured_reused_by_remeasure,
                  c.outcome == Outcome::Remeasured ? 1u : 0u)
            << c.name;
        EXPECT_EQ(after.measured_requests - before.measured_requests, c.outcome == Outcome::MeasuredAfresh ? 1u : 0u)
            << c.name;

        // A leaf that goes on holds its layout in the new element's cell, which the node's
        // measures fill from now on, and painted as the new element says.
        auto cell = second->layout()->borrow();
        EXPECT_EQ(cell->has_value(), c.outcome != Outcome::MeasuredAfresh) << c.name;
        if (kept) {
          EXPECT_EQ(first->layout(), second->layout()) << c.name;
        }
        if (c.outcome == Outcome::ReplacedPrevious) {
          ASSERT_EQ((*cell)->lines[0].decoration_runs.size(), 1u);
          EXPECT_EQ((*cell)->lines[0].decoration_runs[0].color, kBlue);
        }
      });
    });
  }
}

TEST(TextLeafTest, AKeyThatWasATextLeafAndIsABoxNowLetsItsTextGo) {
  in_a_test_window([](Window& window, App& app) {
    LayoutId node = text_leaf(window, app, kKey, leaf_text(window, "hello"));
    engine(window).end_frame();
    window.path_hashes().push_hash(kKey);
    EXPECT_EQ(window.request_layout(Style(), {}), node);
    window.path_hashes().pop();
    const ClaimEntry& entry = *engine(window).claim(kKey);
    EXPECT_FALSE(entry.measured);
    EXPECT_EQ(entry.element_state, nullptr);
    EXPECT_FALSE(entry.measure_cache);
    EXPECT_TRUE(engine(window).tree().is_dirty(node));
  });
}

TEST(TextLeafTest, WithoutAKeyEveryFrameMeasuresItsTextAfresh) {
  in_a_test_window([](Window& window, App& app) {
    text_leaf(window, app, std::nullopt, leaf_text(window, "hello"));
    EXPECT_EQ(engine(window).unkeyed_count(), 1u);
    engine(window).end_frame();
    LayoutId second = text_leaf(window, app, std::nullopt, leaf_text(window, "hello"));
    EXPECT_EQ(engine(window).counters().measured_requests, 2u);
    EXPECT_EQ(engine(window).counters().measured_reused_by_check, 0u);
    EXPECT_TRUE(engine(window).tree().is_dirty(second));
  });
}

}  // namespace
}  // namespace brix
