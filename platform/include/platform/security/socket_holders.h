// Who holds a socket: the processes whose file tables hold a descriptor of it, found through the
// `socket:[INODE]` links of /proc. A descriptor that no file table holds (one in flight in a
// message not yet received) is not seen.
#pragma once

#include "platform/system/unique_fd.h"

#include <sys/types.h>
#include <tl/expected.hpp>
#include <vector>

namespace platform::security {

/// A process that holds a descriptor of a socket, pinned by its /proc directory.
struct SocketHolder {
  pid_t pid = 0;
  uid_t uid = 0;     ///< the owner of its /proc directory
  UniqueFd proc_dir; ///< /proc/PID, open; it fails every lookup once the process is gone
};

/// What /proc tells of the holders of one socket.
struct SocketHolders {
  /// The processes that hold a descriptor of it, each once, in the order of /proc.
  std::vector<SocketHolder> holding;
  /// The processes whose descriptors the caller may not read (EACCES, EPERM), which may or may not
  /// hold one.
  std::vector<SocketHolder> unreadable;
};

/// The processes listed in /proc that hold a descriptor of the socket with inode `inode`, in their
/// own file table or in that of one of their threads that has a table of its own. A process that
/// ends during the scan is passed over (it holds nothing any more); any failure to read a process's
/// descriptors other than being refused fails the scan with its errno value.
tl::expected<SocketHolders, int> socket_holders(ino_t inode);

} // namespace platform::security
