// The simulated restart: logged as {"api":"reboot","howto":N} and refused as an unprivileged caller
// would be, so that the caller goes on exactly as after a restart that failed. This file must never
// call the C library's reboot (a build check looks for it in rootwarden's dynamic symbols).
#include "platform/system/reboot.h"

#include "platform/system/sim_state.h"

#include <cerrno>
#include <nlohmann/json.hpp>

namespace platform {

int reboot(int howto) {
  sim::append_log({{"api", "reboot"}, {"howto", howto}});
  errno = EPERM;
  return -1;
}

} // namespace platform
