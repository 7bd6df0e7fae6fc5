#pragma once

// The kit's set-up, once per App before its first window: its controls read their keys
// themselves, so what remains is the motion preference every spring and animation follows.

namespace brix {
class App;
}

namespace brix_kit {

// `desktop_animates` is the desktop's own animation switch; off, the App reduces motion.
void init(brix::App& app, bool desktop_animates);

}  // namespace brix_kit
