#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivora::i18n {

// The languages the program speaks, by the one-byte code the configuration keeps.
enum class Language : uint8_t { English = 0, SimplifiedChinese = 1, Japanese = 2 };

// "en", "zh-CN" or "ja", as config.json stores the language.
std::string_view language_code(Language language);
std::optional<Language> language_from_code(std::string_view code);

// The language for a locale name: Simplified Chinese when it begins with "zh", Japanese
// with "ja" (ASCII letters compared in lower case), otherwise English.
Language language_for_locale(std::string_view locale);

// The language of the user's default locale, the configuration's default.
Language default_language();

}  // namespace kivora::i18n
