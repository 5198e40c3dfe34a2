// The one fatal path of every deliverable: a broken invariant writes its description to standard
// error and ends the process at once, with no unwinding and no recovery.
#pragma once

#include <string_view>

namespace platform {

/// Writes `description` and a line feed to standard error, then ends the process.
[[noreturn]] void fatal(std::string_view description);

} // namespace platform
