#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/win/types.h"

// The input method's composition of a window (Chinese, Japanese and other text typed in
// several steps), as the window reads it while it handles ime_composition, and where the
// window wants the composition and candidate windows. The input method itself (its X11
// back end, or a test's script) feeds it through ime_update.
namespace host::win {

// What an ime_composition message says changed (its lparam), and what to read.
namespace gcs {
inline constexpr uint32_t composition = 0x8;    // the composition text
inline constexpr uint32_t attributes = 0x10;    // one byte per composition unit
inline constexpr uint32_t cursor = 0x80;        // the caret within the composition
inline constexpr uint32_t result = 0x800;       // text the user committed
}  // namespace gcs
// The attribute of a composition unit the user is still typing (not yet converted).
inline constexpr uint8_t attr_input = 0;
inline constexpr uint8_t attr_target_converted = 1;
inline constexpr uint8_t attr_converted = 2;

struct InputContext {
  WindowHandle window{};
  explicit operator bool() const { return static_cast<bool>(window); }
};

// None for a window that does not exist.
std::optional<InputContext> imm_get_context(WindowHandle window);
base::Result<void> imm_release_context(WindowHandle window, InputContext context);
// The composition (gcs::composition), the committed text (gcs::result) or the attributes
// (gcs::attributes) into `buffer`, at most `bytes`; returns the size in bytes, which a null
// buffer only asks. gcs::cursor returns the caret's unit. Negative for a kind it cannot read.
int64_t imm_get_composition_string(InputContext context, uint32_t kind, void* buffer, uint32_t bytes);
// Where the composition text and the candidate list go, in the window's client pixels.
base::Result<void> imm_set_composition_window(InputContext context, Point position);
base::Result<void> imm_set_candidate_window(InputContext context, Point position);

struct Composition {
  std::u16string text;
  std::vector<uint8_t> attributes;  // one per unit of text
  std::optional<int32_t> cursor;    // the caret's unit
};
struct ImeUpdate {
  std::optional<std::u16string> result{};    // committed text
  std::optional<Composition> composition{};  // the composition now; none ends it
};
// The input method changed the window's text: the window receives ime_start_composition
// when a composition begins, ime_composition with the flags of what the update carries (0
// when it only clears the composition), and ime_end_composition once no composition is
// left. On the window's thread; fails for a window that does not exist.
base::Result<void> ime_update(WindowHandle window, const ImeUpdate& update);
// Where the window last asked for the candidate list; none before it asked.
std::optional<Point> ime_candidate_position(WindowHandle window);

namespace detail {
// The window is gone: its composition goes with it.
void forget_composition(WindowHandle window);
}  // namespace detail

}  // namespace host::win
