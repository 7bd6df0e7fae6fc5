#include "src/app/bridge_update_ui.h"

#include "src/app/ui_posts.h"

namespace kivora::app {

void BridgeUpdateUi::post_update_status(const update::UpdateStatus& status) { ui_bridge::post_update_status(status); }

void BridgeUpdateUi::post_update_ready() { ui_bridge::post_update_ready(shared_); }

bool BridgeUpdateUi::post_quit() { return ui_bridge::post_action(); }

}  // namespace kivora::app
