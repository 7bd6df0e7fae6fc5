/*
 * Turns button clicks into commands for the coordinator. Each factory pairs the shared context
 * with one finished command, and the handler it returns puts that command on the shared channel
 * without waiting for an outcome. The command's values are therefore those known when the button
 * was built, not when it is clicked.
 */
#include "src/ui/components/command_clicks.h"

#include <string>

#include "src/app/app_shared.h"

namespace kivora::ui::components {

namespace cmd = app::command;

// Being const, this leaves the stored command intact, so the same handler can fire again.
void CommandClick::send() const {
  if (!shared_) return;
  // A closed channel means the coordinator has ended: nothing is left to tell.
  shared_->commands.send(command_);
}

CommandClick refresh_now_click(std::shared_ptr<app::AppShared> shared) {
  return {std::move(shared), {cmd::RefreshNow{}}};
}
CommandClick sign_in_click(std::shared_ptr<app::AppShared> shared) { return {std::move(shared), {cmd::StartSignIn{}}}; }
CommandClick cancel_sign_in_click(std::shared_ptr<app::AppShared> shared) {
  return {std::move(shared), {cmd::CancelSignIn{}}};
}
CommandClick sign_out_click(std::shared_ptr<app::AppShared> shared) { return {std::move(shared), {cmd::SignOut{}}}; }
CommandClick reload_account_click(std::shared_ptr<app::AppShared> shared) {
  return {std::move(shared), {cmd::ReloadAccount{}}};
}
// The command carries no ids, so what is selected has to be known where it is handled.
CommandClick subscribe_selected_click(std::shared_ptr<app::AppShared> shared) {
  return {std::move(shared), {cmd::CreateCustomSubscriptions{}}};
}
CommandClick pause_or_resume_click(std::shared_ptr<app::AppShared> shared, int64_t subscription, bool paused) {
  // `paused` is the state before the click and also the wanted value of `enabled`: a paused row
  // sends true and resumes, a running one sends false and pauses.
  return {std::move(shared), {cmd::SetCustomSubscriptionEnabled{.id = subscription, .enabled = paused}}};
}
CommandClick delete_subscription_click(std::shared_ptr<app::AppShared> shared, int64_t subscription) {
  return {std::move(shared), {cmd::DeleteCustomSubscription{.id = subscription}}};
}
CommandClick show_wallpaper_click(std::shared_ptr<app::AppShared> shared, const brix::SharedString& item) {
  // The key is copied into a string of its own, so the command does not depend on `item` after
  // this call.
  return {std::move(shared), {cmd::ShowWallpaper{.key = std::string(item.view())}}};
}

}  // namespace kivora::ui::components
