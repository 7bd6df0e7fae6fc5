#pragma once

#include <cstdint>

#include "framework/layout/measure_cache.h"

namespace brix {

// How a text of this frame takes over the layout its key's text had in the last frame.
enum class LayoutAdoption : uint8_t {
  None = 0,             // it differs in layout: measured afresh
  ReplacePrevious = 1,  // laid out alike, painted differently: it measures the node from now on
  KeepPrevious = 2,     // alike in everything: the previous text goes on measuring the node
};

// What the layout engine needs of a text element to lay it out as a leaf and to carry its
// layout from one frame to the next. The engine holds it shared with the node's measure
// function.
class MeasuredText {
 public:
  // The text's size in logical pixels; the window of the input is needed to shape.
  virtual Size<float> measure(const MeasureInput& input) = 0;
  // Hands the layout of `previous`, the text of the key's last frame, over to this text
  // when nothing it was laid out with changed.
  virtual LayoutAdoption adopt_previous_layout(MeasuredText& previous) = 0;
  // Forgets what this text's measures found, so that it is measured afresh.
  virtual void discard_layout() = 0;

 protected:
  ~MeasuredText() = default;
};

}  // namespace brix
