#pragma once

#include <string_view>

namespace kivora::i18n {

// The gettext catalogues built into the program (catalogues/zh_CN.po and catalogues/ja.po).
extern const std::string_view kSimplifiedChineseCatalogue;
extern const std::string_view kJapaneseCatalogue;

}  // namespace kivora::i18n
