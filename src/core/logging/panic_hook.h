#pragma once

namespace kivora::logging {

// Turns every panic (base::fatal, base::report_panic) into one Error line of the target
// `kivora::logging`, "panic: " followed by the panic's description, and does the same for
// an exception that nothing caught before the program aborts.
void install_panic_hook();

}  // namespace kivora::logging
