/*
 * Ends the program with the message, keeping base/panic.h out of task.h.
 */
#include "framework/scheduler/task.h"

#include "base/panic.h"

namespace brix::detail {

void task_contract_broken(std::string_view message) { base::fatal(message); }

}  // namespace brix::detail
