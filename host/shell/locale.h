#pragma once

#include <string>

namespace host::shell {

// The user's default locale as a name such as "zh-CN" or "ja-JP": the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, without its ".codeset" and "@modifier" parts and with "_"
// turned into "-". Empty when none is set or it is "C" or "POSIX".
std::string user_locale_name();

}  // namespace host::shell
