#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "framework/text_system/line_layout.h"
#include "framework/text_system/text_run.h"

namespace brix {

class PlatformTextSystem;

namespace number_shaping {

// The characters short numeric labels are made of.
inline constexpr std::string_view kAlphabet = "0123456789.,+-%$KMGBT";
inline constexpr size_t kLetters = kAlphabet.size();

enum class Probe : uint8_t { Unknown, Usable, Unusable };

// What one font at one size taught about the alphabet: each character's glyph and advance,
// each pair's adjustment, and whether the platform still agrees.
struct Entry {
  struct Char {
    Probe state = Probe::Unknown;
    GlyphId glyph = 0;
    float advance = 0;
    bool is_emoji = false;
  };
  struct Pair {
    Probe state = Probe::Unknown;
    float adjustment = 0;
  };
  bool disabled = false;
  uint64_t uses = 0;
  uint32_t verified = 0;
  std::array<Char, kLetters> chars{};
  std::array<Pair, kLetters * kLetters> pairs{};
  float ascent = 0;
  float descent = 0;
};

struct EntryKeyHash {
  size_t operator()(const std::pair<FontId, uint32_t>& key) const;
};
using Cache = std::unordered_map<std::pair<FontId, uint32_t>, Entry, EntryKeyHash>;

// A line of at most 64 bytes of the alphabet in one run, put together from what the entry of
// its font and size learnt; none when the platform must shape it. The first uses of an entry
// and every 256th after are checked against the platform, which keeps a font it disagrees
// with for good.
std::optional<LineLayout> shape_numbers(Cache& cache, PlatformTextSystem& platform, std::string_view text,
                                        Pixels font_size, std::span<const FontRun> runs);

}  // namespace number_shaping
}  // namespace brix
