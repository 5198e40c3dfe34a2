// Naming the calling thread (`pthread_setname_np`), as debuggers and crash reports show it. A Mac
// takes 63 bytes; Linux takes 15, so a longer name is shortened here at a character boundary.
#pragma once

#include <string_view>

namespace platform {

/// Names the calling thread; a name the system still refuses is left off, never a fault.
void set_thread_name(std::string_view name);

/// The name as this system keeps it: at most 15 bytes, never cutting a UTF-8 sequence.
std::string_view thread_name_that_fits(std::string_view name);

} // namespace platform
