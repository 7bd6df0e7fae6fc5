#pragma once

// The Custom page signed in, with a catalogue to order from and subscriptions in each state,
// for the pictures beside the signed-out one the rotation of pages draws.

#include <vector>

#include "tools/settings_render/settings_picture.h"

namespace settings_render {

// A member with points and slots, a form with a source of each kind and three subscriptions.
void custom_page_signed_in(kivora::ui::state::UiStore& store);

// The same with the catalogue switched off, so that the list stands at the top, under the
// message of a failed request.
void custom_page_list_and_message(kivora::ui::state::UiStore& store);

// Both in both modes and every language, the scales taking turns.
void add_custom_page_specs(std::vector<PictureSpec>& specs);

}  // namespace settings_render
