#pragma once

// The C allocator's defaults suit a server with many busy threads. A program that sits in the
// tray all day, with a few threads that are busy now and then, wants its freed memory back.

namespace host::shell {

// Before any thread starts: few allocator arenas, and large blocks always handed back.
void tune_allocator_for_a_resident_program();

}  // namespace host::shell
