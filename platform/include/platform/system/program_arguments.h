// The process's own command line as the system started it.
#pragma once

#include <string>

namespace platform {

/// The process's zeroth argument, the path by which it was started (`*_NSGetArgv()[0]` on a Mac).
std::string zeroth_argument();

} // namespace platform
