// Where the fixed macOS paths and the user's home lie. Under ZOL_SIM_ROOT (the simulated Mac) every
// fixed path is mapped below that root; without it the paths stand as they are.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

/// The simulation root, or an empty string when none is set.
std::string sim_root();

/// Maps an absolute macOS path ("/private/var/run/...") to where it lies on this machine.
std::string system_path(std::string_view absolute);

/// The user's home folder, as NSHomeDirectory answers: "$ZOL_SIM_ROOT/Users/<login>" in the
/// simulation, `$HOME` otherwise.
std::string home_directory();

/// A file of the simulated system's own ("state.json", "hid.sock", ...) under "$ZOL_SIM_ROOT/sim".
/// Empty when no simulation root is set.
std::string sim_path(std::string_view name);

/// The owner of the system's own root-only files and services: root on a real system, the owner
/// of the simulation root in the simulation.
uid_t system_owner();

} // namespace platform
