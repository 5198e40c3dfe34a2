// A Unix socket address filled from a path, with the check that the path fits: `sun_path` has a
// fixed size, and a path cut short would silently name another socket.
#pragma once

#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform {

/// A Unix socket address and the length that bind, connect and sendto take with it.
struct UnixAddress {
  sockaddr_un address{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

/// The address of the socket file at `path`. None when the path is empty, holds a NUL byte, or
/// does not fit in `sun_path` with its terminating NUL.
std::optional<UnixAddress> unix_address(std::string_view path);

/// The address of the abstract socket `name` (the name without its leading NUL byte). None when the
/// name does not fit.
std::optional<UnixAddress> abstract_unix_address(std::string_view name);

} // namespace platform
