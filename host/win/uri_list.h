#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::win {

// The local paths named by a text/uri-list: file URIs whose host is empty or "localhost",
// strictly percent-decoded. Comments, other schemes, other hosts and URIs that do not decode
// to an absolute path without NUL are left out.
std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list);

}  // namespace host::win
