#include "framework/elements/shared_string.h"

#include <string>

#include <gtest/gtest.h>

namespace brix {
namespace {

TEST(SharedStringTest, EveryFormComparesAndHashesByText) {
  std::string long_text(40, 'x');
  struct Case {
    SharedString a;
    SharedString b;
  };
  for (const Case& c : {Case{SharedString("short"), SharedString::from_static("short")},
                        Case{SharedString(long_text), SharedString::from_static(long_text)},
                        Case{SharedString(""), SharedString()}}) {
    EXPECT_EQ(c.a, c.b);
    EXPECT_EQ(base::FxHash<SharedString>()(c.a), base::FxHash<SharedString>()(c.b));
    EXPECT_EQ(base::FxHash<SharedString>()(c.a), base::FxHash<std::string>()(std::string(c.a.view())));
  }
  EXPECT_NE(SharedString("a"), SharedString("a "));
}

TEST(SharedStringTest, CopiesShareLongTextAndReferenceStaticText) {
  SharedString heap(std::string(100, 'y'));
  SharedString copy = heap;
  EXPECT_EQ(copy.view().data(), heap.view().data());

  static constexpr char kLiteral[] = "vesk::NoAction";
  EXPECT_EQ(SharedString::from_static(kLiteral).view().data(), kLiteral);
  EXPECT_EQ(fmt::format("{}", SharedString("shown as is")), "shown as is");
}

}  // namespace
}  // namespace brix
