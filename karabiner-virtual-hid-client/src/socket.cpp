#include "socket.h"

#include "platform/system/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karabiner_virtual_hid_client::detail {

Failure errno_failure(std::string_view what, int err) {
  return Failure{std::string(what) + ": " + std::strerror(err), err};
}

tl::expected<platform::UnixAddress, Failure> unix_address(const std::string& path,
                                                          std::string_view what) {
  auto address = platform::unix_address(path);
  if (!address)
    return tl::unexpected(errno_failure(std::string(what) + " " + path, ENAMETOOLONG));
  return *address;
}

tl::expected<platform::UniqueFd, Failure> unix_socket(int type) {
  platform::UniqueFd fd(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
  if (!fd)
    return tl::unexpected(errno_failure("socket", errno));
  timeval limit{};
  limit.tv_sec = kSendTimeout.count() / 1000;
  limit.tv_usec = static_cast<suseconds_t>((kSendTimeout.count() % 1000) * 1000);
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
    return tl::unexpected(errno_failure("setsockopt SO_SNDTIMEO", errno));
  return fd;
}

void shut_down(int fd) { ::shutdown(fd, SHUT_RDWR); }

namespace {
Failure send_failure(ssize_t sent, size_t wanted, int err) {
  if (sent < 0)
    return errno_failure(err == EAGAIN || err == EWOULDBLOCK ? "send timed out" : "send", err);
  return Failure{"send: " + std::to_string(sent) + " of " + std::to_string(wanted) + " bytes sent",
                 0};
}
} // namespace

tl::expected<void, Failure> send_whole(int fd, std::span<const std::uint8_t> bytes) {
  ssize_t sent;
  do
    sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(bytes.size()))
    return tl::unexpected(send_failure(sent, bytes.size(), errno));
  return {};
}

tl::expected<void, Failure> send_datagram(int fd, const platform::UnixAddress& to,
                                          std::span<const std::uint8_t> bytes) {
  ssize_t sent;
  do
    sent = ::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, to.get(), to.length);
  while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(bytes.size()))
    return tl::unexpected(send_failure(sent, bytes.size(), errno));
  return {};
}

bool discard_exact(int fd, std::uint64_t count) {
  std::uint8_t chunk[256];
  while (count > 0) {
    size_t want = count < sizeof chunk ? static_cast<size_t>(count) : sizeof chunk;
    if (!platform::read_exact(fd, std::span(chunk, want)))
      return false;
    count -= want;
  }
  return true;
}

tl::expected<void, Failure> check_peer_is_system(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return tl::unexpected(errno_failure("getsockopt SO_PEERCRED", errno));
  uid_t owner = platform::system_owner();
  if (cred.uid != owner)
    return tl::unexpected(Failure{"the service runs as uid " + std::to_string(cred.uid) +
                                      ", not as the system's owner (uid " + std::to_string(owner) +
                                      ")",
                                  EPERM});
  return {};
}

tl::expected<void, Failure> check_socket_file_is_system(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return tl::unexpected(errno_failure(path, errno));
  uid_t owner = platform::system_owner();
  if (!S_ISSOCK(st.st_mode) || st.st_uid != owner)
    return tl::unexpected(
        Failure{path + " is not a socket of the system's owner (uid " + std::to_string(owner) + ")",
                EPERM});
  return {};
}

} // namespace karabiner_virtual_hid_client::detail

namespace karabiner_virtual_hid_client::detail {

std::optional<FileIdentity> identify_file(const std::string& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0)
    return std::nullopt;
  FileIdentity id;
  id.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  id.inode = st.stx_ino;
  if ((st.stx_mask & STATX_BTIME) != 0) {
    id.born_seconds = st.stx_btime.tv_sec;
    id.born_nanoseconds = st.stx_btime.tv_nsec;
  }
  return id;
}

void remove_if_same_file(const std::string& path, const FileIdentity& identity) {
  if (identify_file(path) == identity)
    ::unlink(path.c_str());
}

} // namespace karabiner_virtual_hid_client::detail
