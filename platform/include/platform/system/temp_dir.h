// The user's temporary directory, as `confstr(_CS_DARWIN_USER_TEMP_DIR)` reports it on a Mac.
#pragma once

#include <optional>
#include <string>

namespace platform {

/// The per-user temporary directory, made (mode 0700) when it does not exist yet, as the system
/// does; none when the system has none. The simulated Mac keeps it at
/// "$ZOL_SIM_ROOT/private/var/folders/zz/T"; plain Linux has none.
std::optional<std::string> user_temp_directory();

} // namespace platform
