#pragma once

#include "framework/support/shared_string.h"

namespace kivora::app {

// The texts of the records posted to the UI thread: cheap to copy where the views keep them.
using Text = brix::SharedString;

}  // namespace kivora::app
