/*
 * Creates and destroys the window's layers here, where WindowLayers is complete, as unique_ptr's
 * deleter needs.
 */
#include "framework/fast/retained_window_state.h"

#include "framework/fast/layers/layer_policy.h"

namespace brix {

RetainedWindowState::RetainedWindowState() : layers(std::make_unique<WindowLayers>()) {}
RetainedWindowState::~RetainedWindowState() = default;

}  // namespace brix
