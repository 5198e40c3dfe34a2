// How the daemon sets up each of its three sockets: whatever exists at the path is removed, the
// socket is bound there and its file gets mode 0777. A failure in these steps ends the daemon.
#pragma once

#include "platform/system/unique_fd.h"

#include <string_view>

namespace rootwarden {

enum class SocketKind { Stream, Datagram };

/// Binds a close-on-exec Unix socket at the mapped `fixed_path`. A stream socket also listens with
/// the system's maximum backlog; a datagram socket receives with every datagram its sender's
/// credentials, its pidfd (where the kernel has them) and the time it was sent.
platform::UniqueFd bind_service_socket(std::string_view fixed_path, SocketKind kind);

} // namespace rootwarden
