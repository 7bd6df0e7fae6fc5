#pragma once

namespace kivora::rt {

// The kind of the error that work stopped by the run time ends with: an aborted or never
// started task ("task was cancelled"), blocking work that a stopping run time no longer takes
// ("blocking task was cancelled"). Such work was stopped, not failed: callers that count
// failures leave it out.
struct Cancelled {};

}  // namespace kivora::rt
