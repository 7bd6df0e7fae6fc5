#pragma once

#include <memory>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/text_system/text_style.h"

namespace brix {

// A copy of a stack's refinements and resolved styles, to restore where content built
// elsewhere is painted again.
struct TextStyleSnapshot {
  std::vector<TextStyleRefinement> refinements;
  std::vector<std::shared_ptr<const TextStyle>> resolved;
};

// A window's partial text styles, pushed by elements around their children, with a memo of
// the style resolved at each depth: slot d holds the style after the first d refinements.
class TextStyleStack {
 public:
  TextStyleStack();

  size_t depth() const { return refinements_.size(); }
  void push(TextStyleRefinement refinement);
  void pop();

  // The default style refined by every refinement on the stack; shared, and memoised per
  // depth.
  std::shared_ptr<const TextStyle> text_style();
  // The alignment in effect, without resolving the whole style.
  TextAlign text_align() const;

  TextStyleSnapshot snapshot() const;
  void restore(const TextStyleSnapshot& snapshot);

 private:
  using Memo = std::vector<std::shared_ptr<const TextStyle>>;

  std::vector<TextStyleRefinement> refinements_;
  base::BorrowCell<Memo> resolved_;
};

}  // namespace brix
