#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/shell/file_dialog.h"

// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session bus):
// the desktop's own dialog, which sandboxed and unsandboxed programs alike are meant to use.
namespace host::shell {

using FileDialogAnswer = base::Result<std::optional<std::vector<std::string>>>;

// Blocks until the user chooses or cancels, as run_file_dialog does. None when no portal
// runs or it offers no file chooser, so that the caller shows another one.
std::optional<FileDialogAnswer> run_portal_file_dialog(const FileDialogRequest& request,
                                                       const std::function<bool()>& cancelled);

// The object path of a portal request made with `token` by the connection named `sender`
// (its unique name), as the portal builds it.
std::string portal_request_path(const std::string& sender, const std::string& token);

}  // namespace host::shell
