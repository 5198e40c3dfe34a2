// The other end of a connected Unix socket, as the kernel's socket diagnostics report it. Unlike
// the credentials recorded at connect time, this names the socket itself, whose holders can then be
// looked for (see socket_holders.h).
#pragma once

#include <sys/types.h>
#include <tl/expected.hpp>

namespace platform::security {

/// The inode of the socket at the other end of the connected Unix socket `connection`, or 0 when
/// that end has been released: no descriptor of it is left anywhere, not even one in flight in a
/// message. The error is an errno value; EPROTO when the kernel answers without naming a peer.
tl::expected<ino_t, int> unix_peer_inode(int connection);

} // namespace platform::security
