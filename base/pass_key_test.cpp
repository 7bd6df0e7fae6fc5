#include "base/pass_key.h"

#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

namespace base {
namespace {

class OnlyThroughMake {
 public:
  static std::unique_ptr<OnlyThroughMake> make(int value) {
    return std::make_unique<OnlyThroughMake>(PassKey<OnlyThroughMake>(), value);
  }
  OnlyThroughMake(PassKey<OnlyThroughMake>, int value) : value(value) {}

  int value;
};

TEST(PassKeyTest, OnlyTheKeysOwnerBuildsThroughMakeUnique) {
  static_assert(!std::is_default_constructible_v<PassKey<OnlyThroughMake>>);
  EXPECT_EQ(OnlyThroughMake::make(7)->value, 7);
}

}  // namespace
}  // namespace base
