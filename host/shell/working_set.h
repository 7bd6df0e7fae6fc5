#pragma once

// Handing memory the process no longer touches back to the system, as an idle program does.

namespace host::shell {

// Frees what the allocator holds unused, and takes out of the process's resident set the
// pages of its program and library files that hold nothing of its own: code and read-only data
// that ran at start-up and have not been touched since. They stay in the page cache and come
// back by a minor fault when next used. Pages no file backs stay: without swap they cannot go,
// and with it writing them out would cost the disk for little.
void release_working_set();

}  // namespace host::shell
