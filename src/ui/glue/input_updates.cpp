/*
 * Moves text between the app's code and the kit's inputs, for callers that already hold the app
 * and, for a write, the window too. Writes run inside update_entity, which lends the input's state
 * together with its context, and plain reads go through read_entity. sync_input_number does both:
 * it reads first and opens an update only when the number has to replace what is there.
 */
#include "src/ui/glue/input_updates.h"

#include <string>

#include "framework/app/context.h"
#include "kit/input/input_state.h"
#include "src/ui/state/selection_steps.h"

namespace kivora::ui::glue {

void set_input_number(const brix::Entity<brix_kit::InputState>& input, int32_t value, brix::Window& window,
                      brix::App& app) {
  app.update_entity(input, [&](brix_kit::InputState& state, brix::Context<brix_kit::InputState>& context) {
    state.set_value(std::to_string(value), window, context);
  });
}

void sync_input_number(const brix::Entity<brix_kit::InputState>& input, int64_t value, brix::Window& window,
                       brix::App& app) {
  const brix_kit::InputState& current = app.read_entity(input);
  // One that lost the focus keeps its text until it has told its subscribers: the commit of
  // what was typed comes with that news, after the frame that noticed the loss.
  if (current.is_focused(window) || current.was_focused()) return;
  const std::string shown = std::to_string(value);
  // The texts are compared, not the numbers: " 12 " matches 12 and stays as it is, while "012"
  // differs and is rewritten as "12". Returning here also skips the update, so an input that
  // already shows the number is not set again.
  if (state::trim_white_space(current.text()) == shown) return;
  app.update_entity(input, [&](brix_kit::InputState& changed, brix::Context<brix_kit::InputState>& context) {
    changed.set_value(shown, window, context);
  });
}

void start_typing(const brix::Entity<brix_kit::InputState>& input, brix::SharedString placeholder,
                  std::string_view text, brix::Window& window, brix::App& app) {
  app.update_entity(input, [&](brix_kit::InputState& state, brix::Context<brix_kit::InputState>& context) {
    // The placeholder is moved out of the parameter, which holds only because this body runs once
    // per call.
    state.set_placeholder(std::move(placeholder));
    state.set_value(text, window, context);
    state.focus(window);
    state.restart_blink(context);
  });
}

void clear_input(const brix::Entity<brix_kit::InputState>& input, brix::Window& window, brix::App& app) {
  app.update_entity(input, [&](brix_kit::InputState& state, brix::Context<brix_kit::InputState>& context) {
    state.set_value("", window, context);
  });
}

std::string input_text(const brix::Entity<brix_kit::InputState>& input, brix::App& app) {
  return app.read_entity(input).text();
}

}  // namespace kivora::ui::glue
