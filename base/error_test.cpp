/*
 * Checks Error's message chain, printed forms and typed kind, then Result and the TRY macros.
 * Small functions that call one another, parse_digit under sum_digits under check_sum, give the
 * macros values to unwrap and errors to pass upward. The death tests at the end cover reading the
 * side a Result does not hold.
 */
#include "base/result.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace base {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return Error(std::string("not a digit: ") + c);
  return c - '0';
}

Result<int> sum_digits(const char* text) {
  int total = 0;
  // The first bad character returns from the whole function: "1x3" stops at 'x' with "read digits"
  // in front of the message, and '3' is not looked at.
  for (const char* p = text; *p; ++p) total += TRY_CONTEXT(parse_digit(*p), "read digits");
  return total;
}

Result<void> check_sum(const char* text, int wanted) {
  // Plain TRY adds no message, so an error from sum_digits reaches the caller with the text it
  // already had.
  int got = TRY(sum_digits(text));
  if (got != wanted) return Error("wrong sum");
  return {};
}

TEST(ErrorTest, ChainDisplaysOutermostFirstJoinedByColons) {
  Error error("No such file or directory");
  // The second call lands in front of the first, so contexts are added from the inside out.
  error.context("rename to /tmp/x").context("save config");
  EXPECT_EQ(error.to_string(), "save config: rename to /tmp/x: No such file or directory");
  EXPECT_EQ(error.outermost(), "save config");
  EXPECT_EQ(error.debug_string(),
            "save config\n\nCaused by:\n    0: rename to /tmp/x\n    1: No such file or directory");
  EXPECT_EQ(Error("alone").debug_string(), "alone");
}

struct Gone {
  int code = 0;
};
struct Other {};

TEST(ErrorTest, KindSurvivesContextAndCopies) {
  Error error = Error::with_kind(Gone{.code = 7}, "gone");
  error.context("GET /x").context("refresh");
  // The copy shares the kind object through its shared_ptr, and context changes the messages
  // alone, so the kind can still be found.
  Error copy = error;
  ASSERT_NE(copy.kind<Gone>(), nullptr);
  EXPECT_EQ(copy.kind<Gone>()->code, 7);
  EXPECT_EQ(copy.kind<Other>(), nullptr);
  EXPECT_EQ(Error("gone").kind<Gone>(), nullptr);
  EXPECT_EQ(copy.to_string(), "refresh: GET /x: gone");

  // Equality looks at the kind's type and not its contents: codes 0 and 1 compare equal here.
  EXPECT_EQ(Error::with_kind(Gone{}, "a"), Error::with_kind(Gone{.code = 1}, "a"));
  EXPECT_NE(Error::with_kind(Gone{}, "a"), Error::with_kind(Other{}, "a"));
  EXPECT_NE(Error::with_kind(Gone{}, "a"), Error("a"));
}

TEST(ErrorTest, FromErrnoNamesTheSystemError) {
  EXPECT_EQ(Error::from_errno(ENOENT).to_string(), "No such file or directory (os error 2)");
}

TEST(ResultTest, TryPassesValuesAndReturnsErrorsWithContext) {
  EXPECT_EQ(*sum_digits("123"), 6);
  auto bad = sum_digits("1x3");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "read digits: not a digit: x");

  EXPECT_TRUE(check_sum("45", 9).ok());
  // The digits add up to 9, so this error comes from check_sum itself and carries no "read
  // digits".
  EXPECT_EQ(check_sum("45", 8).error().to_string(), "wrong sum");
  EXPECT_EQ(check_sum("4y", 8).error().to_string(), "read digits: not a digit: y");
}

TEST(ResultTest, ContextOnlyTouchesErrors) {
  Result<std::string> fine = std::string("ok");
  // There is no error to extend, so the value passes through and the message is dropped.
  EXPECT_EQ(*std::move(fine).context("never shown"), "ok");
  Result<void> failed = Error("disk full");
  EXPECT_EQ(std::move(failed).context("write x").error().to_string(), "write x: disk full");
}

// At 200 characters the text needs heap storage, so reading it through a reference to an ended
// temporary would touch freed memory.
Result<std::string> long_text() { return std::string(200, 'x'); }

// The context call yields the temporary's own storage: TRY must hold a copy of the result, not
// a reference into a temporary that ends before the value is taken.
Result<size_t> length_with_context() {
  std::string text = TRY(long_text().context("make the text"));
  return text.size();
}

Result<size_t> length_with_coroutine_style_context() {
  std::string text = TRY_CONTEXT(long_text().context("inner"), "outer");
  return text.size();
}

TEST(ResultTest, TryTakesAResultThatContextReturnsByValue) {
  EXPECT_EQ(*length_with_context(), 200u);
  EXPECT_EQ(*length_with_coroutine_style_context(), 200u);
}

TEST(ResultDeathTest, TakingTheSideAResultDoesNotHoldEndsTheProgram) {
  Result<int> failed = Error("disk full");
  // The expected text is a regular expression, hence the escaped parentheses. It includes the
  // error's own message, so the cause is not lost when the program ends.
  EXPECT_DEATH((void)failed.value(), "called value\\(\\) on a Result that holds an error: disk full");
  EXPECT_DEATH((void)*failed, "called value\\(\\) on a Result that holds an error: disk full");
  Result<int> fine = 3;
  EXPECT_DEATH((void)fine.error(), "called error\\(\\) on a Result that holds a value");
  Result<void> done;
  EXPECT_DEATH((void)done.error(), "called error\\(\\) on a Result that holds a value");
  EXPECT_DEATH((void)std::move(done).error(), "called error\\(\\) on a Result that holds a value");
}

}  // namespace
}  // namespace base
