/*
 * Derives a locale name from the environment: the first variable with a value decides alone, even
 * if it then yields an empty name.
 */
#include "host/shell/locale.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace host::shell {

std::string user_locale_name() {
  std::string_view value;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* set = std::getenv(variable);
    if (set != nullptr && *set != '\0') {
      value = set;
      break;
    }
  }
  // Cut before the comparison below, so that "C.UTF-8" counts as "C". Without a "." or "@" the
  // search gives npos and the whole value stays; "zh_CN.UTF-8" becomes "zh_CN" and later "zh-CN".
  value = value.substr(0, value.find_first_of(".@"));
  if (value == "C" || value == "POSIX") return "";
  std::string name(value);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

}  // namespace host::shell
