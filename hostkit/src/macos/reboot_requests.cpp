// The two restarts: the standard one through the system process, the emergency one through
// rootwarden. Neither reports a failure: the caller learns of success only by the restart.
#include "macos/mod.h"
#include "reboot.h"

#include "internal_ipc/service_sockets.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace hostkit {

namespace {

// A request that rootwarden's full queue cannot take within this time is given up, rather than
// holding the JavaScript thread.
constexpr timeval kSendTimeout{.tv_sec = 2, .tv_usec = 0};

void send_emergency_reboot_request() {
  // Close-on-exec from the start; MSG_NOSIGNAL stands in for SO_NOSIGPIPE, which Linux lacks.
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket)
    return;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
  auto address =
      platform::unix_address(platform::system_path(internal_ipc::kEmergencyRebootSocket));
  if (!address)
    return;
  // Unbound: no reply can come. Any failure (no daemon listening) ends the request silently.
  const char request = 0x00;
  (void)::sendto(socket.get(), &request, 1, MSG_NOSIGNAL, address->get(), address->length);
}

} // namespace

Js<napi_value> standard_reboot(CallContext& cx) {
  (void)macos_reboot();
  return cx.undefined();
}

Js<napi_value> emergency_reboot(CallContext& cx) {
  send_emergency_reboot_request();
  return cx.undefined();
}

} // namespace hostkit
