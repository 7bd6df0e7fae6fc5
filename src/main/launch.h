#pragma once

// The desktop program's user interface: the framework's platform and App on the main thread,
// and the launch that brings up the program's UI side once the message loop starts.

#include "src/main/run.h"

namespace kivora {

// Creates the platform and the App (kept running without windows, quit only on request) and
// runs the message loop with the launch until quit. The shut-down runs as the App's quit
// handler, so that a session end, which ends the process right after it, still saves.
void run_desktop_ui(LaunchArgs args, const ShutDown& shut_down);

// The hooks of the desktop program: SIGTERM and SIGINT end the message loop like a session
// end, the account client uses the keyring, and the UI is run_desktop_ui.
RunHooks desktop_hooks();

}  // namespace kivora
