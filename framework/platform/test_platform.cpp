#include "framework/platform/test_platform.h"

namespace brix {

TestPlatform::TestPlatform()
    : dispatcher_(std::make_shared<TestDispatcher>()),
      background_(dispatcher_),
      foreground_(dispatcher_),
      text_system_(std::make_shared<HeadlessTextSystem>()),
      keyboard_mapper_(std::make_shared<PlatformKeyboardMapper>()) {}

std::unique_ptr<PlatformKeyboardLayout> TestPlatform::keyboard_layout() const {
  return std::make_unique<TestKeyboardLayout>(keyboard_layout_id_);
}

base::Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(AnyWindowHandle handle, WindowParams params) {
  if (open_failure_) return base::Error(*std::exchange(open_failure_, std::nullopt));
  auto state = std::make_shared<TestWindowState>();
  state->handle = handle;
  state->bounds = params.bounds.value_or(WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(800), Pixels(600)}}));
  state->display = params.display_id;
  state->params = std::move(params);
  state->tab_bar_visible = tab_bar_visible_;
  state->tabbed_windows = tabbed_windows_;
  state->presenter = presenter_;
  state->sprite_atlas = sprite_atlas_;
  windows_.push_back(state);
  return std::unique_ptr<PlatformWindow>(std::make_unique<TestPlatformWindow>(std::move(state)));
}

OneshotReceiver<base::Result<std::optional<std::vector<std::string>>>> TestPlatform::prompt_for_paths(
    OpenDialogOptions) {
  auto [sender, receiver] = oneshot<base::Result<std::optional<std::vector<std::string>>>>();
  sender.send(std::optional<std::vector<std::string>>());
  return std::move(receiver);
}

OneshotReceiver<base::Result<std::optional<std::string>>> TestPlatform::prompt_for_new_path(
    std::string, std::optional<std::string>) {
  auto [sender, receiver] = oneshot<base::Result<std::optional<std::string>>>();
  sender.send(std::optional<std::string>());
  return std::move(receiver);
}

Task<base::Result<void>> TestPlatform::write_credentials(std::string url, std::string username,
                                                         std::vector<uint8_t> password) {
  credentials_[std::move(url)] = {std::move(username), std::move(password)};
  return Task<base::Result<void>>::ready(base::Result<void>());
}

Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> TestPlatform::read_credentials(
    std::string url) {
  using Found = std::optional<std::pair<std::string, std::vector<uint8_t>>>;
  auto found = credentials_.find(url);
  return Task<base::Result<Found>>::ready(found == credentials_.end() ? Found() : Found(found->second));
}

Task<base::Result<void>> TestPlatform::delete_credentials(std::string url) {
  if (credentials_.erase(url) == 0) return Task<base::Result<void>>::ready(base::Error("no credentials for " + url));
  return Task<base::Result<void>>::ready(base::Result<void>());
}

}  // namespace brix
