#include "framework/support/shared_string.h"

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
  for (const Case& c :
       {Case{SharedString("short"), SharedString::from_static("short")},
        Case{SharedString(long_text), SharedString::from_static(long_text)}, Case{SharedString(""), SharedString()}}) {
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

TEST(SharedStringTest, TextsUpTo23BytesStayInline) {
  EXPECT_EQ(SharedString(std::string(23, 'a')).form(), SharedString::Form::Inline);
  EXPECT_EQ(SharedString(std::string(24, 'a')).form(), SharedString::Form::Heap);
  EXPECT_EQ(SharedString::from_static("static").form(), SharedString::Form::Static);
  EXPECT_EQ(SharedString(std::string(23, 'a')), SharedString::from_static(std::string_view(std::string(23, 'a'))));
}

TEST(SharedStringTest, HeapTextIsCountedAcrossCopiesAndMoves) {
  SharedString first(std::string(30, 'z'));
  EXPECT_EQ(first.share_count(), 1u);
  {
    SharedString copy = first;
    SharedString assigned;
    assigned = copy;
    EXPECT_EQ(first.share_count(), 3u);
    SharedString moved = std::move(copy);
    EXPECT_EQ(first.share_count(), 3u);
    assigned = SharedString("short");  // releases its share
    EXPECT_EQ(first.share_count(), 2u);
  }
  EXPECT_EQ(first.share_count(), 1u);
  const SharedString& itself = first;  // through a reference, so the compiler lets the test do it
  first = itself;
  EXPECT_EQ(first.view(), std::string(30, 'z'));
  EXPECT_EQ(SharedString("inline").share_count(), 0u);
}

TEST(SharedStringTest, OptionalFieldHoldsAbsenceInTheSameRecord) {
  OptionalSharedString field;
  EXPECT_FALSE(field.has_value());
  field.set(std::string(40, 'q'));
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(*field, std::string(40, 'q'));
  OptionalSharedString copy = field;
  EXPECT_EQ(field->share_count(), 2u);
  field.set("x");
  EXPECT_EQ(copy->share_count(), 1u);
  EXPECT_EQ(*field, "x");
  EXPECT_NE(field, OptionalSharedString());
  field.reset();
  EXPECT_EQ(field, OptionalSharedString(std::nullopt));
  EXPECT_NE(OptionalSharedString(SharedString("")), OptionalSharedString());
}

TEST(SharedStringTest, AnythingFormattableConvertsToASharedString) {
  EXPECT_EQ(to_shared_string(42), "42");
  EXPECT_EQ(to_shared_string(SharedString("label")), "label");
}

}  // namespace
}  // namespace brix
