// Restarting the machine. In the simulated Mac nothing is ever restarted: the request is recorded
// in sim/log.jsonl and the call returns as a restart that did not take place returns.
#pragma once

namespace platform {

/// `RB_AUTOBOOT`: restart at once, the usual way.
inline constexpr int kRbAutoboot = 0;

/// Asks the system to restart (`reboot(howto)`). Returns only when the restart did not happen:
/// -1 with `errno` set.
int reboot(int howto);

} // namespace platform
