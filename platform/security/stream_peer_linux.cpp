// SO_PEERCRED gives the credentials that the peer had when it connected; the process is then
// pinned and its executable checked by `process_signed_by`. Where the kernel also gives a pidfd of
// the peer (SO_PEERPIDFD), the peer must still be alive after the check: while it lives its pid
// cannot have been reused, so the process checked is the one that connected.
//
// Who connected is not who reads: the connecting process may have handed its descriptor to
// another (by fork, by a message) and then run another program. So every process that holds the
// other end now must pass the same check, and one must hold it.
#include "platform/security/stream_peer.h"

#include "platform/security/codesign.h"
#include "platform/security/socket_holders.h"
#include "platform/security/unix_peer.h"
#include "platform/system/pidfd.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace platform::security {

namespace {

/// Whether a process whose descriptors may not be read can be left out: one of root's, which has
/// rights beyond this process's own (the machine's supervisor). An unsigned program runs with its
/// user's rights, which root's always reach, so it is never one of these.
bool beyond_reach(const SocketHolder& process) { return process.uid == 0; }

/// Whether the other end of `connection` has been released everywhere: then no one can ever read
/// it, and what is written goes nowhere.
bool peer_released(int connection) {
  tl::expected<ino_t, int> peer = unix_peer_inode(connection);
  return peer && *peer == 0;
}

/// Whether every process that holds the other end of `connection` runs an executable signed by
/// `team`, and at least one does.
bool peer_holders_signed_by(int connection, std::string_view team) {
  tl::expected<ino_t, int> peer = unix_peer_inode(connection);
  if (!peer)
    return false;
  if (*peer == 0)
    return true; // released
  tl::expected<SocketHolders, int> holders = socket_holders(*peer);
  if (!holders)
    return false;
  // Held by no process: its last holder closed it during the scan, or it is in flight in a message,
  // or held where this /proc cannot see. Only the first can be told, by its release.
  if (holders->holding.empty())
    return peer_released(connection);
  if (!std::all_of(holders->unreadable.begin(), holders->unreadable.end(), beyond_reach))
    return false;
  return std::all_of(holders->holding.begin(), holders->holding.end(),
                     [&](const SocketHolder& holder) {
                       return pinned_process_signed_by(holder.proc_dir.get(), holder.uid, team);
                     });
}

} // namespace

bool stream_peer_signed_by(int connection, std::string_view team) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  int raw_pidfd = -1;
  len = sizeof raw_pidfd;
  bool have_pidfd = ::getsockopt(connection, SOL_SOCKET, kSoPeerPidfd, &raw_pidfd, &len) == 0;
  if (!have_pidfd && errno != ENOPROTOOPT)
    return false; // a kernel that knows the option but cannot answer it: doubt
  UniqueFd pidfd(have_pidfd ? raw_pidfd : -1);
  if (!process_signed_by(cred.pid, cred.uid, team) || !peer_holders_signed_by(connection, team))
    return false;
  return !have_pidfd || pidfd_process_present(pidfd.get());
}

} // namespace platform::security
