#pragma once

#include <memory>
#include <string_view>

#include "framework/keymap/action.h"

namespace brix::testing {

// Data-less actions of distinct types named "test::X", "test::Y" and so on, for keymap and
// dispatch tests.
template <char Letter>
class LetterAction final : public Action {
 public:
  TypeId type_id() const override { return TypeId::of<LetterAction>(); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<LetterAction>(); }
  bool partial_eq(const Action& other) const override { return other.type_id() == type_id(); }
  std::string_view name() const override { return kName; }

 private:
  static constexpr char kName[] = {'t', 'e', 's', 't', ':', ':', Letter, '\0'};
};

using ActionX = LetterAction<'X'>;
using ActionY = LetterAction<'Y'>;
using ActionZ = LetterAction<'Z'>;

}  // namespace brix::testing
