#include "lib/flexbox/alignment.h"

namespace flexbox {

Distribution distribute(std::optional<AlignContent> value, float free, size_t count, bool reversed) {
  AlignContent v = value.value_or(AlignContent::FlexStart);
  // With the boxes overflowing, space-between packs them like flex-start, while space-around
  // and space-evenly fall back to a safe centre: the start, as written.
  if (free < 0 && v == AlignContent::SpaceBetween) v = AlignContent::FlexStart;
  if (free < 0 && (v == AlignContent::SpaceAround || v == AlignContent::SpaceEvenly)) v = AlignContent::Start;
  // start and end follow the writing direction, flex-start and flex-end the axis.
  if (v == AlignContent::Start) v = reversed ? AlignContent::FlexEnd : AlignContent::FlexStart;
  if (v == AlignContent::End) v = reversed ? AlignContent::FlexStart : AlignContent::FlexEnd;
  float n = static_cast<float>(count);
  switch (v) {
    case AlignContent::FlexStart:
    case AlignContent::Stretch:
    case AlignContent::Start:
    case AlignContent::End:
      return {};
    case AlignContent::FlexEnd:
      return {free, 0};
    case AlignContent::Center:
      return {free / 2, 0};
    case AlignContent::SpaceBetween:
      if (count < 2) return {};
      return {0, free / (n - 1)};
    case AlignContent::SpaceAround:
      if (count == 0) return {free / 2, 0};
      return {free / n / 2, free / n};
    case AlignContent::SpaceEvenly:
      return {free / (n + 1), free / (n + 1)};
  }
  return {};
}

float align_offset(AlignItems value, float free) {
  switch (value) {
    case AlignItems::FlexStart:
    case AlignItems::Start:
    case AlignItems::Stretch:
    case AlignItems::Baseline:
      return 0;
    case AlignItems::FlexEnd:
    case AlignItems::End:
      return free;
    case AlignItems::Center:
      return free / 2;
  }
  return 0;
}

}  // namespace flexbox
