#include "framework_windows/ime_events.h"

#include <memory>
#include <string>

#include "base/log_failure.h"
#include "base/numeric.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/utf16.h"
#include "host/win/input_method.h"
#include "host/win/messages.h"

namespace brix_windows {
namespace {

namespace win = host::win;
namespace msg = host::win::msg;

// The input handler, taken out of the state for the call and put back after it.
template <class Use>
auto with_input_handler(NativeWindowState& state, Use use) {
  std::unique_ptr<brix::PlatformInputHandler> handler = std::move(state.input_handler);
  auto answer = use(handler.get());
  if (!state.input_handler) state.input_handler = std::move(handler);
  return answer;
}

// The composition's text, the committed text or the attributes; none when unreadable.
template <class Unit>
std::optional<std::basic_string<Unit>> read_composition(win::InputContext context, uint32_t kind) {
  int64_t size = win::imm_get_composition_string(context, kind, nullptr, 0);
  if (size < 0) return std::nullopt;
  std::basic_string<Unit> read(static_cast<size_t>(size) / sizeof(Unit), Unit{});
  win::imm_get_composition_string(context, kind, read.data(), static_cast<uint32_t>(read.size() * sizeof(Unit)));
  return read;
}

int64_t on_start_composition(NativeWindowState& state) {
  std::optional<brix::Bounds<brix::Pixels>> caret =
      with_input_handler(state, [&](brix::PlatformInputHandler* handler) -> std::optional<brix::Bounds<brix::Pixels>> {
        if (!handler) return std::nullopt;
        std::optional<brix::TextSelection> selection = handler->selected_text_range(false);
        if (!selection) return std::nullopt;
        return handler->bounds_for_range(selection->range);
      });
  if (caret) place_ime_at_caret(state.hwnd, *caret, state.scale_factor);
  return 0;
}

// The caret of a new composition: at the reported cursor while the user still types there,
// else at the end of the composition.
std::optional<brix::TextRange> composition_caret(win::InputContext context, int64_t flags, size_t length) {
  if (!(flags & win::gcs::cursor) || length == 0) return std::nullopt;
  auto cursor =
      static_cast<size_t>(std::max<int64_t>(win::imm_get_composition_string(context, win::gcs::cursor, nullptr, 0), 0));
  std::string attributes = read_composition<char>(context, win::gcs::attributes).value_or("");
  auto typing = [&](size_t at) {
    return at < attributes.size() && static_cast<uint8_t>(attributes[at]) == win::attr_input;
  };
  if (typing(cursor) || (cursor > 0 && typing(cursor - 1))) return brix::TextRange{cursor, cursor};
  return brix::TextRange{length, length};
}

std::optional<int64_t> on_composition(NativeWindowState& state, win::InputContext context, int64_t flags) {
  if (flags == 0) {
    return with_input_handler(state, [](brix::PlatformInputHandler* handler) -> std::optional<int64_t> {
      if (!handler) return std::nullopt;
      handler->replace_text_in_range(std::nullopt, "");
      return 0;
    });
  }
  if (flags & win::gcs::result) {
    std::optional<std::u16string> result = read_composition<char16_t>(context, win::gcs::result);
    if (!result || !state.input_handler) return std::nullopt;
    std::string text = utf8_from_utf16(*result, true).value_or("");
    with_input_handler(state, [&](brix::PlatformInputHandler* handler) {
      handler->replace_text_in_range(std::nullopt, text);
      return 0;
    });
  }
  if (!(flags & win::gcs::composition)) return 0;
  std::optional<std::u16string> composition = read_composition<char16_t>(context, win::gcs::composition);
  if (!composition) return std::nullopt;
  std::optional<brix::TextRange> caret = composition_caret(context, flags, composition->size());
  std::string text = utf8_from_utf16(*composition, true).value_or("");
  return with_input_handler(state, [&](brix::PlatformInputHandler* handler) -> std::optional<int64_t> {
    if (!handler) return std::nullopt;
    handler->replace_and_mark_text_in_range(std::nullopt, text, caret);
    return 0;
  });
}

}  // namespace

void set_ime_position(win::WindowHandle window, int32_t x, int32_t y) {
  std::optional<win::InputContext> context = win::imm_get_context(window);
  if (!context) return;
  base::log_failure(kEventsLog, "ImmSetCompositionWindow failed", win::imm_set_composition_window(*context, {x, y}));
  base::log_failure(kEventsLog, "ImmSetCandidateWindow failed", win::imm_set_candidate_window(*context, {x, y}));
  base::log_failure(kEventsLog, "ImmReleaseContext failed", win::imm_release_context(window, *context));
}

void place_ime_at_caret(win::WindowHandle window, brix::Bounds<brix::Pixels> caret, float scale) {
  int32_t x = base::saturating_cast<int32_t>(caret.origin.x.value * scale);
  int32_t y = base::saturating_cast<int32_t>(caret.origin.y.value * scale) +
              base::saturating_cast<int32_t>(caret.size.height.value * scale) / 2;
  set_ime_position(window, x, y);
}

std::optional<int64_t> handle_ime_message(NativeWindowState& state, uint32_t message, uint64_t, int64_t lparam) {
  switch (message) {
    case msg::ime_start_composition:
      return on_start_composition(state);
    case msg::ime_composition: {
      std::optional<win::InputContext> context = win::imm_get_context(state.hwnd);
      if (!context) return std::nullopt;
      std::optional<int64_t> answer = on_composition(state, *context, lparam);
      base::log_failure(kEventsLog, "ImmReleaseContext failed", win::imm_release_context(state.hwnd, *context));
      return answer;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace brix_windows
