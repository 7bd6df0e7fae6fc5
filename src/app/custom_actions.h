#pragma once

// The Custom page's requests: create the ticked subscriptions, switch one on or off, delete
// one. Each handler marks the form busy and starts one task; nothing happens while it is busy.

#include <cstdint>
#include <memory>

namespace kivora::app {

struct AppShared;

void request_create_custom_subscriptions(const std::shared_ptr<AppShared>& shared);
void request_toggle_custom_subscription(const std::shared_ptr<AppShared>& shared, int64_t id, bool enabled);
void request_delete_custom_subscription(const std::shared_ptr<AppShared>& shared, int64_t id);

}  // namespace kivora::app
