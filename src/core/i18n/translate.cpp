#include "src/core/i18n/translate.h"

#include "src/core/i18n/catalogue.h"
#include "src/core/i18n/embedded_catalogues.h"

namespace kivora::i18n {

namespace {

struct Catalogues {
  Catalogue simplified_chinese;
  Catalogue japanese;
};

// Built on the first lookup that needs them (once, whichever thread comes first), then
// only read.
const Catalogues& catalogues() {
  static const Catalogues built{parse_po_catalogue(kSimplifiedChineseCatalogue),
                                parse_po_catalogue(kJapaneseCatalogue)};
  return built;
}

}  // namespace

std::string_view tr(Language language, std::string_view source) {
  if (language == Language::English) return source;
  const Catalogue& catalogue =
      language == Language::SimplifiedChinese ? catalogues().simplified_chinese : catalogues().japanese;
  auto found = catalogue.find(source);
  return found == catalogue.end() ? source : std::string_view(found->second);
}

std::string_view tr(uint8_t language, std::string_view source) {
  switch (language) {
    case 1: return tr(Language::SimplifiedChinese, source);
    case 2: return tr(Language::Japanese, source);
    default: return tr(Language::English, source);
  }
}

std::string fill_placeholders(std::string_view text, std::span<const std::string> arguments) {
  std::string out;
  for (const std::string& argument : arguments) {
    size_t placeholder = text.find("{}");
    if (placeholder == std::string_view::npos) break;
    out += text.substr(0, placeholder);
    out += argument;
    text.remove_prefix(placeholder + 2);
  }
  out += text;
  return out;
}

}  // namespace kivora::i18n
