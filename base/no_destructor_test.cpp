#include "base/no_destructor.h"

#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace base {
namespace {

struct CountsDestruction {
  explicit CountsDestruction(int* destroyed) : destroyed(destroyed) {}
  ~CountsDestruction() { ++*destroyed; }
  int* destroyed;
};

TEST(NoDestructorTest, BuildsTheValueAndNeverDestroysIt) {
  static_assert(std::is_trivially_destructible_v<NoDestructor<std::string>>);
  int destroyed = 0;
  {
    NoDestructor<CountsDestruction> kept(&destroyed);
    EXPECT_EQ(kept->destroyed, &destroyed);
  }
  EXPECT_EQ(destroyed, 0);

  NoDestructor<std::string> text(3, 'x');
  text->append("y");
  EXPECT_EQ(*text, "xxxy");
}

}  // namespace
}  // namespace base
