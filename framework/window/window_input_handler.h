#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "framework/app/async_context.h"
#include "framework/platform/platform_window.h"

namespace brix {

class App;
class Window;

// The focused text field's side of text input, run inside an update of its window.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual std::optional<TextSelection> selected_text_range(bool ignore_disabled_input, Window& window, App& app) = 0;
  virtual std::optional<TextRange> marked_text_range(Window& window, App& app) = 0;
  virtual void replace_text_in_range(std::optional<TextRange> range, std::string_view text, Window& window,
                                     App& app) = 0;
  virtual void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                              std::optional<TextRange> new_selected, Window& window, App& app) = 0;
  virtual std::optional<Bounds<Pixels>> bounds_for_range(TextRange range, Window& window, App& app) = 0;
  virtual bool accepts_text_input(Window& window, App& app) = 0;
};

// What a native window holds as its text-input handler. Its questions are answered at
// once, never deferred: when the App cannot be had (released, busy, quitting, the window
// gone) each answers its neutral value.
class WindowInputHandler final : public PlatformInputHandler {
 public:
  WindowInputHandler(AsyncWindowContext context, std::shared_ptr<InputHandler> handler)
      : context_(std::move(context)), handler_(std::move(handler)) {}

  std::optional<TextSelection> selected_text_range(bool ignore_disabled_input) override;
  std::optional<TextRange> marked_text_range() override;
  void replace_text_in_range(std::optional<TextRange> range, std::string_view text) override;
  void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                      std::optional<TextRange> new_selected) override;
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange range) override;
  // True when the App cannot be asked, so that text input stays enabled.
  bool accepts_text_input() override;
  bool query_accepts_text_input(Window& window, App& app) override { return handler_->accepts_text_input(window, app); }
  void dispatch_text_input(std::string_view text, Window& window, App& app) override {
    handler_->replace_text_in_range(std::nullopt, text, window, app);
  }
  std::optional<TextSelection> query_selected_text_range(Window& window, App& app) override {
    return handler_->selected_text_range(false, window, app);
  }
  std::optional<TextRange> query_marked_text_range(Window& window, App& app) override {
    return handler_->marked_text_range(window, app);
  }
  std::optional<Bounds<Pixels>> query_bounds_for_range(TextRange range, Window& window, App& app) override {
    return handler_->bounds_for_range(range, window, app);
  }

 private:
  // Runs `f(InputHandler&, Window&, App&)` in an update of the window.
  template <class F>
  auto invoke(F f);

  AsyncWindowContext context_;
  std::shared_ptr<InputHandler> handler_;
};

}  // namespace brix
