#include "src/core/i18n/language.h"

#include <string>

#include "base/ascii.h"
#include "src/core/i18n/locale.h"

namespace kivora::i18n {

std::string_view language_code(Language language) {
  switch (language) {
    case Language::English: return "en";
    case Language::SimplifiedChinese: return "zh-CN";
    case Language::Japanese: return "ja";
  }
  return "en";
}

std::optional<Language> language_from_code(std::string_view code) {
  for (Language language : {Language::English, Language::SimplifiedChinese, Language::Japanese}) {
    if (code == language_code(language)) return language;
  }
  return std::nullopt;
}

Language language_for_locale(std::string_view locale) {
  if (locale.size() < 2) return Language::English;
  std::string prefix{base::ascii_lower(locale[0]), base::ascii_lower(locale[1])};
  if (prefix == "zh") return Language::SimplifiedChinese;
  if (prefix == "ja") return Language::Japanese;
  return Language::English;
}

Language default_language() { return language_for_locale(platform::user_locale()); }

}  // namespace kivora::i18n
