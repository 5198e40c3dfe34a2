// The socket work that every protocol module shares: Unix addresses that are checked and never
// truncated, sockets opened close-on-exec, sends that carry a time limit, and the checks that the
// peer is the system's own service.
#pragma once

#include "karabiner_virtual_hid_client/failure.h"
#include "platform/system/fd_io.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace karabiner_virtual_hid_client::detail {

/// How long one send may wait for a service that does not read. A send that runs out of this
/// time ends its connection.
inline constexpr std::chrono::milliseconds kSendTimeout{1000};

/// "WHAT: strerror(err)", carrying `err`.
Failure errno_failure(std::string_view what, int err);

/// The Unix socket address of `path`. A path that does not fit (or is empty, or holds a NUL byte)
/// fails with ENAMETOOLONG, described as "WHAT PATH: ...".
tl::expected<platform::UnixAddress, Failure> unix_address(const std::string& path,
                                                          std::string_view what);

/// A Unix socket of `type` (SOCK_DGRAM or SOCK_STREAM), close-on-exec, whose sends time out
/// after kSendTimeout.
tl::expected<platform::UniqueFd, Failure> unix_socket(int type);

/// Ends a connection in both directions; wakes any thread reading or writing on it.
void shut_down(int fd);

/// Sends `bytes` whole on a connected stream, without SIGPIPE. A short or timed-out send is a
/// failure (the caller then ends the connection).
tl::expected<void, Failure> send_whole(int fd, std::span<const std::uint8_t> bytes);

/// Sends `bytes` as one datagram to `to`, without SIGPIPE; a short or timed-out send is a failure.
tl::expected<void, Failure> send_datagram(int fd, const platform::UnixAddress& to,
                                          std::span<const std::uint8_t> bytes);

/// Reads and drops `count` bytes in bounded chunks; false at end of stream or on an error.
bool discard_exact(int fd, std::uint64_t count);

/// The stream peer's credentials show the system's owner (root, or the simulation root's owner).
tl::expected<void, Failure> check_peer_is_system(int fd);

/// The file at `path` is a socket owned by the system's owner.
tl::expected<void, Failure> check_socket_file_is_system(const std::string& path);

} // namespace karabiner_virtual_hid_client::detail

namespace karabiner_virtual_hid_client::detail {

/// Which file a path named when we made it: device, inode and birth time, so that a file made
/// later at the same path (ext4 reuses inodes at once) is told apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t born_seconds = 0;
  std::uint32_t born_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at `path` (not followed if a link), or nothing when it cannot be read.
std::optional<FileIdentity> identify_file(const std::string& path);

/// Removes the file at `path` only while it is still the file `identity` names.
void remove_if_same_file(const std::string& path, const FileIdentity& identity);

} // namespace karabiner_virtual_hid_client::detail
