#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "src/core/i18n/language.h"

namespace kivora::i18n {

// `source` (an English text of the program) in the language: for English the source itself,
// otherwise its translation from the built-in catalogue, or the source when the catalogue
// has none. The result refers to `source` or to the catalogue, which lives until the program
// ends; pass a source that outlives the result (the program passes literals).
std::string_view tr(Language language, std::string_view source);
// The same by the language's byte (0 English, 1 Simplified Chinese, 2 Japanese); any
// other value is English.
std::string_view tr(uint8_t language, std::string_view source);

// Replaces the "{}" of `text` one by one with the arguments: surplus arguments are
// ignored, placeholders left without an argument stay visible as "{}".
std::string fill_placeholders(std::string_view text, std::span<const std::string> arguments);

// `source` translated, then its "{}" filled in order with the arguments as text (numbers in
// decimal).
template <class LanguageCode, class... Args>
std::string tr_format(LanguageCode language, std::string_view source, const Args&... arguments) {
  std::vector<std::string> texts{fmt::format("{}", arguments)...};
  return fill_placeholders(tr(language, source), texts);
}

}  // namespace kivora::i18n
