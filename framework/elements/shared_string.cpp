#include "framework/elements/shared_string.h"

#include <algorithm>

namespace brix {

SharedString::SharedString(std::string_view text) {
  if (text.size() <= kInlineCapacity) {
    Inline inline_text{};
    std::copy(text.begin(), text.end(), inline_text.bytes.begin());
    inline_text.size = static_cast<uint8_t>(text.size());
    text_ = inline_text;
    return;
  }
  std::shared_ptr<char[]> bytes = std::make_shared_for_overwrite<char[]>(text.size());
  std::copy(text.begin(), text.end(), bytes.get());
  text_ = Heap{std::move(bytes), text.size()};
}

SharedString SharedString::from_static(std::string_view text) {
  SharedString shared;
  shared.text_ = Static{text.data(), text.size()};
  return shared;
}

std::string_view SharedString::view() const {
  struct Viewer {
    std::string_view operator()(const Inline& text) const { return {text.bytes.data(), text.size}; }
    std::string_view operator()(const Static& text) const { return {text.data, text.size}; }
    std::string_view operator()(const Heap& text) const { return {text.data.get(), text.size}; }
  };
  return std::visit(Viewer{}, text_);
}

bool operator==(const SharedString& a, const SharedString& b) {
  std::string_view left = a.view();
  std::string_view right = b.view();
  if (left.data() == right.data() && left.size() == right.size()) return true;
  return left == right;
}

}  // namespace brix
