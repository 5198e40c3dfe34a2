// SO_PEERCRED gives the credentials that the peer had when it connected; the process is then
// pinned and its executable checked by `process_signed_by`. Where the kernel also gives a pidfd of
// the peer (SO_PEERPIDFD), the peer must still be alive after the check: while it lives its pid
// cannot have been reused, so the process checked is the one that connected.
#include "platform/security/stream_peer.h"

#include "platform/security/codesign.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace platform::security {

bool stream_peer_signed_by(int connection, std::string_view team) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  int raw_pidfd = -1;
  len = sizeof raw_pidfd;
  bool have_pidfd = ::getsockopt(connection, SOL_SOCKET, SO_PEERPIDFD, &raw_pidfd, &len) == 0;
  if (!have_pidfd && errno != ENOPROTOOPT)
    return false; // a kernel that knows the option but cannot answer it: doubt
  UniqueFd pidfd(have_pidfd ? raw_pidfd : -1);
  if (!process_signed_by(cred.pid, cred.uid, team))
    return false;
  return !have_pidfd || ::syscall(SYS_pidfd_send_signal, pidfd.get(), 0, nullptr, 0) == 0;
}

} // namespace platform::security
