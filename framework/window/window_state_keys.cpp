/*
 * Each window state gets its own TypeId from an empty tag struct that only this source can name,
 * so no other type shares the key.
 */
#include "framework/window/window_state_keys.h"

namespace brix {

namespace {
struct FocusKey {};
struct InputModalityKey {};
struct WindowStatusKey {};
struct ThisFrameKey {};
}  // namespace

TypeId focus_key() { return TypeId::of<FocusKey>(); }
TypeId input_modality_key() { return TypeId::of<InputModalityKey>(); }
TypeId window_status_key() { return TypeId::of<WindowStatusKey>(); }
TypeId this_frame_key() { return TypeId::of<ThisFrameKey>(); }

}  // namespace brix
