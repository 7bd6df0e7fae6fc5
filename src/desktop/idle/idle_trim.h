#pragma once

// The idle trimmer's task: every ten seconds on the UI thread it asks whether the program is
// busy and, after 30 quiet seconds, hands unused memory back to the system once.

#include <functional>

#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/task.h"

namespace kivora::idle {

// Whether the UI holds something open that counts as use (the settings window); asked
// inside an App update.
using BusyQuery = std::function<bool(brix::App&)>;

// Frees what the windows' renderer keeps for drawing again, which a closed window leaves
// behind; run on the UI thread, between frames, before the heap is trimmed.
using CacheRelease = std::function<void()>;

// Runs until the process ends. A released App ends the program with "app was released
// before async operation completed".
brix::Async<void> idle_trim(brix::AsyncApp app, BusyQuery settings_open, CacheRelease release_caches);

// Notes activity and spawns idle_trim on the App's foreground executor; called once by the
// launch on the UI thread, which keeps the task for the whole run and drops it there after
// the message loop: a detached one would be dropped by whichever thread last woke it, and a
// tick that falls after the loop is not the UI thread's.
brix::Task<void> start_idle_trimmer(const brix::AsyncApp& app, BusyQuery settings_open, CacheRelease release_caches);

// Returns the heap's unused pages to the system.
void trim_working_set();

}  // namespace kivora::idle
