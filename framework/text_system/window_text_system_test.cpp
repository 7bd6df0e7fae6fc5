/*
 * Checks how styled text becomes shaped lines: the split into paragraphs, merged runs, runs that
 * are empty or end too early, and the clamp on wrapped lines. The tests look at the returned lines
 * and at the font runs the platform received, kept in `last_runs`. A check on `last_runs` has to
 * follow its shaping call directly, since the next call may replace it.
 */
#include "framework/text_system/window_text_system.h"

#include <gtest/gtest.h>

#include "framework/testing/font_list_text_system.h"
#include "framework/testing/log_capture.h"
#include "framework/text_system/text_system.h"

namespace brix {
namespace {

using testing::FontListTextSystem;
using testing::LogCapture;

constexpr Hsla kRed{0, 1, 0.5f, 1};
constexpr Hsla kBlue{0.66f, 1, 0.5f, 1};

TextRun run(size_t len, Hsla color = kRed, std::optional<Hsla> background = std::nullopt) {
  TextRun r;
  r.font.family = SharedString("Inter");
  r.len = len;
  r.color = color;
  r.background_color = background;
  return r;
}

struct WindowTextSystemFixture {
  // Empties the shared log first, so that a test which counts messages does not see earlier ones.
  WindowTextSystemFixture() { LogCapture::installed().take(); }
  // `window` is initialised from `platform`, so this member has to be declared first.
  std::shared_ptr<FontListTextSystem> platform = std::make_shared<FontListTextSystem>(std::set<std::string>{"Inter"});
  WindowTextSystem window{std::make_shared<TextSystem>(platform)};

  WrappedLines text(std::string_view text, std::vector<TextRun> runs, std::optional<float> wrap_width = std::nullopt,
                    std::optional<size_t> clamp = std::nullopt) {
    std::optional<Pixels> width;
    if (wrap_width) width = Pixels(*wrap_width);
    return window.shape_text(SharedString(text), Pixels(10), runs, width, clamp);
  }
};

std::vector<std::string_view> paragraphs(const WrappedLines& lines) {
  std::vector<std::string_view> texts;
  // The views borrow the lines' text: use the result only while `lines` is alive.
  for (const WrappedLine& line : lines) texts.push_back(line.text.view());
  return texts;
}

TEST(WindowTextSystemTest, ATextIsSplitIntoParagraphsAtLineFeeds) {
  WindowTextSystemFixture f;
  EXPECT_EQ(paragraphs(f.text("a\nb", {run(3)})), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(paragraphs(f.text("a\n", {run(2)})), (std::vector<std::string_view>{"a", ""}));
  // Empty text still gives one empty paragraph, and it needs no run to count as covered: the log
  // below stays empty.
  EXPECT_EQ(paragraphs(f.text("", {})), (std::vector<std::string_view>{""}));
  EXPECT_TRUE(LogCapture::installed().take().empty());
}

TEST(WindowTextSystemTest, RunsOfOnePaintMergeAndABackgroundSplitsOnlyWhatItShould) {
  WindowTextSystemFixture f;
  auto same = f.text("abcde", {run(3), run(2)});
  ASSERT_EQ(same[0].decoration_runs.size(), 1u);
  EXPECT_EQ(same[0].decoration_runs[0].len, 5u);
  EXPECT_EQ(f.platform->last_runs.size(), 1u);

  // New letters in each step: a text shaped before could come from the layout cache, leaving an
  // earlier call in `last_runs`.
  auto two = f.text("fghij", {run(3), run(2, kBlue)});
  EXPECT_EQ(two[0].decoration_runs.size(), 2u);
  EXPECT_EQ(f.platform->last_runs.size(), 2u);

  // A background of its own: one font run for a single line, two for a paragraph.
  std::vector<TextRun> backgrounds = {run(3), run(2, kRed, kBlue)};
  ShapedLine line = f.window.shape_line(SharedString("klmno"), Pixels(10), backgrounds);
  EXPECT_EQ(line.decoration_runs.size(), 2u);
  EXPECT_EQ(f.platform->last_runs.size(), 1u);
  auto para = f.text("pqrst", backgrounds);
  EXPECT_EQ(para[0].decoration_runs.size(), 2u);
  EXPECT_EQ(f.platform->last_runs.size(), 2u);
}

TEST(WindowTextSystemTest, EmptyRunsAreSkippedAndRunsCrossParagraphs) {
  WindowTextSystemFixture f;
  // Run lengths count the line feed too: 0 + 2 + 0 + 2 + 1 makes the five bytes of the text.
  auto lines = f.text("ab\ncd", {run(0), run(2), run(0, kBlue), run(2, kBlue), run(1, kRed)});
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].decoration_runs.size(), 1u);
  EXPECT_EQ(lines[0].decoration_runs[0].len, 2u);
  // The blue run's first byte is the line feed; its second is "c".
  ASSERT_EQ(lines[1].decoration_runs.size(), 2u);
  EXPECT_EQ(lines[1].decoration_runs[0].color, kBlue);
  EXPECT_EQ(lines[1].decoration_runs[0].len, 1u);
  EXPECT_EQ(lines[1].decoration_runs[1].len, 1u);
}

TEST(WindowTextSystemTest, RunsThatEndEarlyAreWarnedOfAndShapedAsFarAsTheyGo) {
  WindowTextSystemFixture f;
  auto lines = f.text("abcdef", {run(4)});
  auto log = LogCapture::installed().take();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, base::log::Level::Warn);
  EXPECT_EQ(log[0].target, "brix::text_system");
  EXPECT_EQ(log[0].message, "`TextRun`s do not cover the entire to be shaped text");
  EXPECT_EQ(f.platform->last_runs, (std::vector<FontRun>{{4, FontId{0}}}));
}

TEST(WindowTextSystemTest, ALineClampCountsTheLinesOfEveryParagraph) {
  WindowTextSystemFixture f;
  // 6 px characters in 20 px: "aa bb cc" takes three lines, "dd" one.
  auto lines = f.text("x\naa bb cc", {run(10)}, 20.0f, 2);
  // A boundary is a break between two visual lines, so three lines would need two boundaries; the
  // clamp leaves one.
  EXPECT_EQ(lines[0].layout->wrap_boundaries.size(), 0u);
  EXPECT_EQ(lines[1].layout->wrap_boundaries.size(), 1u);
  auto clamped = f.text("aa bb cc\naa bb cc", {run(17)}, 20.0f, 2);
  // Both paragraphs read the same, yet the first keeps one boundary and the second none: the count
  // carries over between paragraphs.
  EXPECT_EQ(clamped[0].layout->wrap_boundaries.size(), 1u);
  EXPECT_EQ(clamped[1].layout->wrap_boundaries.size(), 0u);
}

}  // namespace
}  // namespace brix
