/*
 * Checks the number settings through tables: which texts parse, what a text commits and steps to
 * under its setting's limits, and what those limits are. The loops use EXPECT, so a failing row
 * does not hide the rows after it.
 */
#include "src/ui/settings/number_setting.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/input/input_state.h"

namespace kivora::ui::settings {
namespace {

using brix_kit::StepDirection;

TEST(NumberSettingTest, OnlyASignAndDecimalDigitsWithin32BitsParse) {
  struct Case {
    const char* text;
    std::optional<int32_t> parsed;
  };
  // The 32-bit ends come in pairs: 2147483647 and -2147483648 parse, and the numbers one further
  // out do not. The longest digit string would overflow even 64 bits if it were gathered to its
  // end, so it also checks that the parser stops early.
  const Case cases[] = {
      {"7", 7},
      {"  7\t", 7},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"\u30007\u3000", 7},  // ideographic spaces around it
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-3", std::nullopt},
      {"--3", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},
      {"1.5", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"\uff11\uff12", std::nullopt},  // full-width digits
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes make white space and the empty text visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(parse_setting_number(c.text), c.parsed);
  }
}

TEST(NumberSettingTest, CommitsClampAndStepsMoveByTheSettingsStep) {
  struct Case {
    const char* setting;
    const NumberLimits& limits;
    const char* text;
    int32_t committed;
    int32_t increased;
    int32_t decreased;
  };
  // A step starts from the typed number, not from the committed one: "-3" commits 1, yet an
  // increase gives -3 + 5 = 2 and not 6. Text that is no number starts from the minimum, so "abc"
  // does give 1 + 5 = 6. The clamp comes last: news "47" steps to 49 and is cut to 48.
  const Case cases[] = {
      {"refresh", kRefreshMinutesLimits, "abc", 1, 6, 1},
      {"refresh", kRefreshMinutesLimits, "", 1, 6, 1},
      {"refresh", kRefreshMinutesLimits, "+", 1, 6, 1},
      {"refresh", kRefreshMinutesLimits, "99", 60, 60, 60},
      {"refresh", kRefreshMinutesLimits, "58", 58, 60, 53},
      {"refresh", kRefreshMinutesLimits, "3", 3, 8, 1},
      {"refresh", kRefreshMinutesLimits, " +7 ", 7, 12, 2},
      {"refresh", kRefreshMinutesLimits, "-3", 1, 2, 1},
      {"refresh", kRefreshMinutesLimits, "2147483647", 60, 60, 60},
      {"refresh", kRefreshMinutesLimits, "-2147483648", 1, 1, 1},
      {"refresh", kRefreshMinutesLimits, "99999999999", 1, 6, 1},
      {"concurrency", kConcurrencyLimits, "100", 16, 16, 16},
      {"concurrency", kConcurrencyLimits, "1e3", 1, 2, 1},
      {"concurrency", kConcurrencyLimits, "\uff18", 1, 2, 1},
      {"rotate", kRotateMinutesLimits, "30", 30, 35, 25},
      {"news", kNewsHoursLimits, "-5", 8, 8, 8},
      {"news", kNewsHoursLimits, "", 8, 10, 8},
      {"news", kNewsHoursLimits, "47", 47, 48, 45},
      {"news", kNewsHoursLimits, "9", 9, 11, 8},
      {"hotspot", kHotspotSecondsLimits, "0", 3, 3, 3},
      {"hotspot", kHotspotSecondsLimits, "31", 30, 30, 30},
      {"hotspot", kHotspotSecondsLimits, "12", 12, 13, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " \"" + c.text + "\"");
    EXPECT_EQ(committed_number(c.text, c.limits), c.committed);
    EXPECT_EQ(stepped_number(c.text, c.limits, StepDirection::increase), c.increased);
    EXPECT_EQ(stepped_number(c.text, c.limits, StepDirection::decrease), c.decreased);
  }
}

TEST(NumberSettingTest, TheLimitsAreTheSettingsRangesAndSteps) {
  struct Case {
    const NumberLimits& limits;
    int32_t min, step, max;
  };
  // The expected numbers are written out and not read from the configuration, so a range changed
  // there fails here until this table is changed too.
  const Case cases[] = {{kRefreshMinutesLimits, 1, 5, 60},
                        {kConcurrencyLimits, 1, 1, 16},
                        {kRotateMinutesLimits, 1, 5, 60},
                        {kNewsHoursLimits, 8, 2, 48},
                        {kHotspotSecondsLimits, 3, 1, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.limits.min, c.min);
    EXPECT_EQ(c.limits.step, c.step);
    EXPECT_EQ(c.limits.max, c.max);
  }
}

}  // namespace
}  // namespace kivora::ui::settings
