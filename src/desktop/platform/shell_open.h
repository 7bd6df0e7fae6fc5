#pragma once

#include <string_view>

namespace kivora::platform {

// Opens a web address (http or https) in the browser, or one of the program's own folders
// (its settings and data folders and those inside them) in the file manager. Anything else
// is refused with a Warn line; a failure to start the opener is silent.
void shell_open(std::string_view target);

// The logs folder in the file manager.
void open_log_folder();
// The service's web site.
void open_website();
// The web site's account page: the site followed by "/account/".
void open_account_page();

}  // namespace kivora::platform
