// The process list's work step.
#pragma once

#include "shared.h"

#include <vector>

namespace hostkit {

/// One snapshot of the process table, each process with its session and executable when known.
/// Runs on the host's worker pool: it touches no JavaScript value.
std::vector<ProcessInfo> running_processes();

} // namespace hostkit
