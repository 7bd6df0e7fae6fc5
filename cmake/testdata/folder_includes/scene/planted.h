#pragma once

#include "framework/scene/scene.h"
#include "framework/support/inline_vector.h"
// An include upward, which the check must refuse.
#include "framework/window/window.h"
