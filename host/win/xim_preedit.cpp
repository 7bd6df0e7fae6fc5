#include "host/win/xim_preedit.h"

#include <algorithm>

#include "host/win/utf_text.h"

namespace host::win::detail {

void XimPreedit::draw(uint32_t caret, uint32_t first, uint32_t length, uint32_t status, std::u32string_view text,
                      std::span<const uint32_t> feedback) {
  size_t from = std::min<size_t>(first, text_.size());
  size_t count = std::min<size_t>(length, text_.size() - from);
  if (status & kNoString) text = {};
  std::vector<uint8_t> attributes(text.size(), attr_input);
  if (!(status & kNoFeedback))
    for (size_t i = 0; i < attributes.size() && i < feedback.size(); ++i)
      if (feedback[i] & (kReverse | kHighlight)) attributes[i] = attr_target_converted;
  text_.replace(from, count, text);
  attributes_.erase(attributes_.begin() + static_cast<ptrdiff_t>(from),
                    attributes_.begin() + static_cast<ptrdiff_t>(from + count));
  attributes_.insert(attributes_.begin() + static_cast<ptrdiff_t>(from), attributes.begin(), attributes.end());
  caret_ = static_cast<uint32_t>(std::min<size_t>(caret, text_.size()));
}

uint32_t XimPreedit::move_caret(uint32_t position, uint32_t direction) {
  auto end = static_cast<uint32_t>(text_.size());
  switch (direction) {
    case kForwardChar: caret_ = std::min(caret_ + 1, end); break;
    case kBackwardChar: caret_ = caret_ > 0 ? caret_ - 1 : 0; break;
    case kLineStart: caret_ = 0; break;
    case kLineEnd: caret_ = end; break;
    case kAbsolutePosition: caret_ = std::min(position, end); break;
    default: break;  // word and line moves mean nothing in one line of composition
  }
  return caret_;
}

void XimPreedit::clear() {
  text_.clear();
  attributes_.clear();
  caret_ = 0;
}

std::optional<Composition> XimPreedit::composition() const {
  if (text_.empty()) return std::nullopt;
  Composition c;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (i == caret_) c.cursor = static_cast<int32_t>(c.text.size());
    std::u16string units = code_points_to_utf16(std::u32string_view(&text_[i], 1));
    c.text += units;
    c.attributes.insert(c.attributes.end(), units.size(), attributes_[i]);
  }
  if (!c.cursor) c.cursor = static_cast<int32_t>(c.text.size());
  return c;
}

}  // namespace host::win::detail
