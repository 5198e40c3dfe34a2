// SO_PEERCRED gives the credentials that the peer had when it connected; the process is then
// pinned and its executable checked by `process_signed_by`.
#include "platform/security/stream_peer.h"

#include "platform/security/codesign.h"

#include <sys/socket.h>

namespace platform::security {

bool stream_peer_signed_by(int connection, std::string_view team) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  return process_signed_by(cred.pid, cred.uid, team);
}

} // namespace platform::security
