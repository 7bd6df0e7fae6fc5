#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kivora::sync {

// The address of a feed the user gives, checked and written out the same way whatever its
// letter case or fragment: trimmed; "empty feed URL" when nothing is left; it must parse (the
// URL parser's message otherwise), have the scheme http or https ("unsupported URL scheme
// '{}'") and a host ("missing URL host"); the fragment is dropped, scheme and host are in
// lower case.
base::Result<std::string> check_feed_url(std::string_view text);

}  // namespace kivora::sync
