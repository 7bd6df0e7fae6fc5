#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/input_method.h"

namespace host::win::detail {

// The composition an X input method asks its client to draw (the preedit), kept as the
// server's drawing and caret messages change it. Positions are in characters, as the
// server counts them; the composition it gives counts UTF-16 units.
class XimPreedit {
 public:
  // Draw flags: the message carries no text (only deletes), or no feedback.
  static constexpr uint32_t kNoString = 0x1;
  static constexpr uint32_t kNoFeedback = 0x2;
  // Feedback of characters the server is converting (reverse video or highlight).
  static constexpr uint32_t kReverse = 0x1;
  static constexpr uint32_t kHighlight = 0x4;
  // Caret moves.
  static constexpr uint32_t kForwardChar = 0, kBackwardChar = 1, kLineStart = 8, kLineEnd = 9,
                            kAbsolutePosition = 10;

  // Replaces `length` characters from `first` with `text`, one feedback per new character,
  // and puts the caret at `caret`. Positions past the end are taken as the end.
  void draw(uint32_t caret, uint32_t first, uint32_t length, uint32_t status, std::u32string_view text,
            std::span<const uint32_t> feedback);
  // Moves the caret; returns where it now is.
  uint32_t move_caret(uint32_t position, uint32_t direction);
  void clear();

  // The composition now; none when no text is left.
  std::optional<Composition> composition() const;

 private:
  std::u32string text_;
  std::vector<uint8_t> attributes_;  // one per character
  uint32_t caret_ = 0;
};

}  // namespace host::win::detail
