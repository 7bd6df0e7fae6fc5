/*
 * Answers the platform's text-input calls by running the matching InputHandler method inside an
 * update of the window. An update that cannot run comes back as an error, which the queries turn
 * into nullopt or true and the two edits drop.
 */
#include "framework/window/window_input_handler.h"

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix {

// The return type is deduced, so this definition has to stand before the methods that call it.
template <class F>
auto WindowInputHandler::invoke(F f) {
  return context_.update_window([&](AnyView, Window& window, App& app) { return f(*handler_, window, app); });
}

std::optional<TextSelection> WindowInputHandler::selected_text_range(bool ignore_disabled_input) {
  // The handler's answer is itself optional. value_or flattens the two layers, so a failed update
  // and a handler with no selection look the same to the caller.
  return invoke([&](InputHandler& handler, Window& window, App& app) {
           return handler.selected_text_range(ignore_disabled_input, window, app);
         })
      .value_or(std::nullopt);
}

std::optional<TextRange> WindowInputHandler::marked_text_range() {
  return invoke([&](InputHandler& handler, Window& window, App& app) { return handler.marked_text_range(window, app); })
      .value_or(std::nullopt);
}

void WindowInputHandler::replace_text_in_range(std::optional<TextRange> range, std::string_view text) {
  // A failed update loses the edit: it is not queued for later.
  base::Result<void> ignored = invoke([&](InputHandler& handler, Window& window, App& app) {
    handler.replace_text_in_range(range, text, window, app);
  });
  (void)ignored;
}

void WindowInputHandler::replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                                        std::optional<TextRange> new_selected) {
  base::Result<void> ignored = invoke([&](InputHandler& handler, Window& window, App& app) {
    handler.replace_and_mark_text_in_range(range, text, new_selected, window, app);
  });
  (void)ignored;
}

std::optional<Bounds<Pixels>> WindowInputHandler::bounds_for_range(TextRange range) {
  return invoke([&](InputHandler& handler, Window& window, App& app) {
           return handler.bounds_for_range(range, window, app);
         })
      .value_or(std::nullopt);
}

bool WindowInputHandler::accepts_text_input() {
  return invoke([](InputHandler& handler, Window& window, App& app) { return handler.accepts_text_input(window, app); })
      .value_or(true);
}

}  // namespace brix
