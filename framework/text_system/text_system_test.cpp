/*
 * Checks font resolution, its caches, scaled metrics, name listing, wrapper reuse and family
 * aliases against a fake platform that has just the families each test lists. Most tests build a
 * TextSystemFixture, make calls on its text system, then read the fake's call counters or the
 * captured log to tell a cached answer from a fresh one. Taking the captured log also empties it,
 * so a check sees the lines logged since the previous take.
 */
#include "framework/text_system/text_system.h"

#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/font_list_text_system.h"
#include "framework/testing/log_capture.h"

namespace brix {
namespace {

using testing::FontListTextSystem;
using testing::LogCapture;

Font font(std::string_view family, float weight = 400) {
  Font f;
  f.family = SharedString(family);
  f.weight = FontWeight{weight};
  return f;
}

// The platform is held beside the text system that shares it, so a test can read its counters or
// change its names after construction.
struct TextSystemFixture {
  explicit TextSystemFixture(std::set<std::string> families)
      : platform(std::make_shared<FontListTextSystem>(std::move(families))),
        text_system(std::make_shared<TextSystem>(platform)) {
    // Drops whatever was logged up to here, so a test sees only what its own calls log.
    LogCapture::installed().take();
  }
  std::shared_ptr<FontListTextSystem> platform;
  std::shared_ptr<TextSystem> text_system;
};

TEST(TextSystemTest, ResolvingAFontTwiceAsksThePlatformOnce) {
  TextSystemFixture f({"Inter"});
  FontId first = f.text_system->resolve_font(font("Inter"));
  FontId second = f.text_system->resolve_font(font("Inter"));
  EXPECT_EQ(first, second);
  // The second resolution is answered from a cache, so the platform's counter stays at 1.
  EXPECT_EQ(f.platform->font_id_calls, 1);
  EXPECT_TRUE(LogCapture::installed().take().empty());
}

TEST(TextSystemTest, AMissingFamilyFallsBackToTheFirstInstalledFallbackWithTheRequestedFeatures) {
  // Both families are in the fallback stack, with Segoe UI ahead of Arial, so stack order decides
  // which one serves.
  TextSystemFixture f({"Segoe UI", "Arial"});
  Font requested = font("Nowhere Sans", 700);
  requested.features = FontFeatures({{SharedString("tnum"), 1}});
  FontId id = f.text_system->resolve_font(requested);

  Font face = f.platform->font_of(id);
  EXPECT_EQ(face.family, "Segoe UI");
  // The request asked for weight 700, but the fallback face comes at 400: only the features carry
  // over from the request.
  EXPECT_EQ(face.weight, FontWeight{400});
  EXPECT_EQ(face.style, FontStyle::Normal);
  EXPECT_EQ(face.features, requested.features);

  auto lines = LogCapture::installed().take();
  // Fallbacks ahead of Segoe UI are missing too, yet there is one line: only the requested font's
  // failure is reported.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "brix::fast::text");
  EXPECT_EQ(lines[0].message,
            "failed to load font Font { family: \"Nowhere Sans\", features: FontFeatures([(\"tnum\", 1)]), "
            "fallbacks: None, weight: FontWeight(700.0), style: Normal }: Failed to select font: Font { family: "
            "\"Nowhere Sans\", features: FontFeatures([(\"tnum\", 1)]), fallbacks: None, weight: "
            "FontWeight(700.0), style: Normal }");

  // Later resolutions hit the caches and log nothing, on this thread and on another.
  EXPECT_EQ(f.text_system->resolve_font(requested), id);
  // A new thread starts without resolutions of its own, so this one must find the entry that the
  // text system shares between threads.
  std::thread([&] { EXPECT_EQ(f.text_system->resolve_font(requested), id); }).join();
  EXPECT_TRUE(LogCapture::installed().take().empty());
}

TEST(TextSystemTest, TryingAFontThatResolvedThroughAFallbackYieldsNothingWithoutAskingThePlatform) {
  TextSystemFixture f({"Arial"});
  Font missing = font("Nowhere Sans");
  f.text_system->resolve_font(missing);
  int calls = f.platform->font_id_calls;
  std::shared_ptr<const base::Error> error;
  // The cached entry says the font was served by another face, which is no answer for this very
  // font. It holds no error either, so `error` stays null.
  EXPECT_EQ(f.text_system->try_font_id(missing, missing, error), std::nullopt);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(f.platform->font_id_calls, calls);
}

TEST(TextSystemTest, AThreadsCacheNeverAnswersForAnotherTextSystem) {
  // Each round destroys its fixture before the next is built, which lets an address be reused. A
  // count of 0 would mean this thread's cache had answered for the earlier text system.
  for (int round = 0; round < 3; ++round) {
    // Text systems made one after another may share an address; each asks its own platform.
    TextSystemFixture f({"Inter"});
    f.text_system->resolve_font(font("Inter"));
    EXPECT_EQ(f.platform->font_id_calls, 1) << round;
  }
}

TEST(TextSystemTest, ThreadsResolvingOneNewFontAtOnceAgreeOnItsFace) {
  TextSystemFixture f({"Inter"});
  // Sized before the threads start and never grown: each thread writes only its own element, and
  // the ids are read after all have joined, so no lock is needed.
  std::vector<FontId> ids(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] { ids[i] = f.text_system->resolve_font(font("Inter", 500)); });
  }
  for (auto& thread : threads) thread.join();
  for (FontId id : ids) EXPECT_EQ(id, ids[0]);
}

TEST(TextSystemTest, WithoutAnyFallbackTheFirstFontThatEverResolvedServes) {
  TextSystemFixture f({"Inter"});
  // Inter is not in the fallback stack, so it can serve below only because it was resolved first.
  FontId inter = f.text_system->resolve_font(font("Inter"));
  EXPECT_EQ(f.text_system->resolve_font(font("Nowhere Sans")), inter);
  auto lines = LogCapture::installed().take();
  ASSERT_EQ(lines.size(), 1u);
  // Logged as an error, not a warning, because none of the fallbacks could be had either.
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].target, "brix::fast::text");
  EXPECT_EQ(lines[0].message,
            "failed to resolve font Font { family: \"Nowhere Sans\", features: FontFeatures([]), fallbacks: None, "
            "weight: FontWeight(400.0), style: Normal } or any of the fallbacks (Failed to select font: Font { "
            "family: \"Nowhere Sans\", features: FontFeatures([]), fallbacks: None, weight: FontWeight(400.0), "
            "style: Normal }); using FontId(0), the first font that resolved");
}

TEST(TextSystemDeathTest, NoFontAtAllEndsTheProgram) {
  // The fixture is made inside the statement because a death test runs that statement in a child
  // process, which is the one that ends.
  EXPECT_DEATH(
      {
        TextSystemFixture f({});
        f.text_system->resolve_font(font("Nowhere Sans"));
      },
      testing::literally("failed to resolve font 'Nowhere Sans' or any of the fallbacks: .VeskMono, .VeskSans, "
                         "Helvetica, Segoe UI, Ubuntu, Adwaita Sans, Cantarell, Noto Sans, DejaVu Sans, Arial"));
}

TEST(TextSystemTest, MetricsAreDesignUnitsScaledByTheFontSize) {
  TextSystemFixture f({"Inter"});
  FontId id = f.text_system->resolve_font(font("Inter"));
  // The fake's ascent is 1.025 of the font size, so 20 px gives 20.5. The descent is negative
  // because it lies below the baseline.
  EXPECT_FLOAT_EQ(f.text_system->ascent(id, Pixels(20)).value, 20.5f);
  EXPECT_FLOAT_EQ(f.text_system->descent(id, Pixels(20)).value, -5.5f);
  EXPECT_FLOAT_EQ(f.text_system->cap_height(id, Pixels(10)).value, 6.98f);
  Bounds<Pixels> box = f.text_system->bounding_box(id, Pixels(10));
  // At 10 px the box starts at -0.26 of the font size and is 1.364 of it high.
  EXPECT_FLOAT_EQ(box.origin.x.value, -2.6f);
  EXPECT_FLOAT_EQ(box.size.height.value, 13.64f);
}

TEST(TextSystemTest, FontNamesAreSortedByBytesAndListedOnce) {
  TextSystemFixture f({});
  // Lower-case letters have greater byte values than upper-case ones, so "noto" sorts after "Noto
  // Sans", which is given twice and listed once.
  f.platform->names = {"Noto Sans", "DejaVu Sans", "noto", "Noto Sans", "Arial"};
  EXPECT_EQ(f.text_system->all_font_names(),
            (std::vector<std::string>{"Arial", "DejaVu Sans", "Noto Sans", "noto"}));
}

TEST(TextSystemTest, AReleasedWrapperLendsItsWidthsToTheNextWrapperOfTheSameFontAndSize) {
  TextSystemFixture f({"Inter"});
  {
    // The inner scope matters: the widths go back to the text system when the handle is destroyed,
    // so the next wrapper can find them.
    LineWrapperHandle wrapper = f.text_system->line_wrapper(font("Inter"), Pixels(14));
    EXPECT_FLOAT_EQ(wrapper->width_for_char('a').value, 14 * 0.6f);
  }
  int measured = f.platform->layout_calls;
  {
    LineWrapperHandle wrapper = f.text_system->line_wrapper(font("Inter"), Pixels(14));
    wrapper->width_for_char('a');
    EXPECT_EQ(f.platform->layout_calls, measured);
  }
  // Widths are kept by font and size, so at 15 px the same character has to be measured once more.
  LineWrapperHandle other_size = f.text_system->line_wrapper(font("Inter"), Pixels(15));
  other_size->width_for_char('a');
  EXPECT_EQ(f.platform->layout_calls, measured + 1);
}

TEST(FontFamilyAliasTest, OnlyTheFourNamesAndTheSystemFontAreAliased) {
  struct Case {
    std::string_view family;
    std::string_view looked_up;
  };
  // The match is exact: ".veskmono" differs only in case and passes through unchanged, as any
  // other family does. ".SystemUIFont" gives the second argument.
  for (const Case& c : {Case{".VeskSans", "IBM Plex Sans"}, Case{"Vesk Plex Sans", "IBM Plex Sans"},
                        Case{".VeskMono", "Lilex"}, Case{"Vesk Plex Mono", "Lilex"},
                        Case{".SystemUIFont", "DejaVu Sans"}, Case{".veskmono", ".veskmono"},
                        Case{"Helvetica", "Helvetica"}}) {
    EXPECT_EQ(font_family_alias(c.family, "DejaVu Sans"), c.looked_up) << c.family;
  }
}

}  // namespace
}  // namespace brix
