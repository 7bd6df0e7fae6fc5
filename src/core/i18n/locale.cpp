#include "src/core/i18n/locale.h"

#include "host/shell/locale.h"

namespace kivora::platform {

std::string user_locale() { return host::shell::user_locale_name(); }

}  // namespace kivora::platform
