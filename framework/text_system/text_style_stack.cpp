#include "framework/text_system/text_style_stack.h"

#include "base/panic.h"

namespace brix {

TextStyleStack::TextStyleStack() : resolved_(Memo(1)) {}

void TextStyleStack::push(TextStyleRefinement refinement) {
  refinements_.push_back(std::move(refinement));
  resolved_.borrow_mut()->emplace_back();
}

void TextStyleStack::pop() {
  refinements_.pop_back();
  resolved_.borrow_mut()->pop_back();
}

std::shared_ptr<const TextStyle> TextStyleStack::text_style() {
  auto resolved = resolved_.borrow_mut();
  size_t n = refinements_.size();
  if (resolved->size() != n + 1) base::fatal("the text style memo is out of step with its refinements");
  if ((*resolved)[n]) return (*resolved)[n];
  size_t i = n;
  while (i > 0 && !(*resolved)[i]) --i;
  TextStyle style = (*resolved)[i] ? *(*resolved)[i] : TextStyle::default_style();
  for (size_t k = i; k < n; ++k) style.refine(refinements_[k]);
  (*resolved)[n] = std::make_shared<const TextStyle>(std::move(style));
  return (*resolved)[n];
}

TextAlign TextStyleStack::text_align() const {
  auto resolved = resolved_.borrow();
  if (const auto& style = (*resolved)[refinements_.size()]) return style->text_align;
  for (auto refinement = refinements_.rbegin(); refinement != refinements_.rend(); ++refinement) {
    if (refinement->text_align) return *refinement->text_align;
  }
  return TextAlign::Left;
}

TextStyleSnapshot TextStyleStack::snapshot() const { return {refinements_, *resolved_.borrow()}; }

void TextStyleStack::restore(const TextStyleSnapshot& snapshot) {
  // Copy-assignment overwrites the common prefix in place and keeps the storage.
  refinements_ = snapshot.refinements;
  *resolved_.borrow_mut() = snapshot.resolved;
}

}  // namespace brix
