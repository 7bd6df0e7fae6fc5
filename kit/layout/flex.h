#pragma once

#include "framework/elements/div/div.h"

namespace brix_kit {

// A row whose items are centred on the cross axis.
brix::Div h_flex();
// A column.
brix::Div v_flex();

}  // namespace brix_kit
