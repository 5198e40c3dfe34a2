#include "service_socket.h"

#include "platform/system/fatal.h"
#include "platform/system/paths.h"
#include "platform/system/pidfd.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rootwarden {

namespace {
[[noreturn]] void setup_failed(std::string_view step, const std::string& path, int error) {
  platform::fatal("rootwarden: cannot " + std::string(step) + " " + path + ": " +
                  std::strerror(error));
}

// Before the bind, so that no datagram comes without them. The kernel stamps a datagram when it is
// sent only for a socket that asked before. A kernel too old for pidfds (ENOPROTOOPT) leaves the
// senders unpinned; the service's record of process events then tells a reused pid apart.
void ask_about_senders(int fd, const std::string& path) {
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
    setup_failed("ask for the senders' credentials on", path, errno);
  if (::setsockopt(fd, SOL_SOCKET, platform::kSoPassPidfd, &on, sizeof on) != 0 &&
      errno != ENOPROTOOPT)
    setup_failed("ask for the senders' pidfds on", path, errno);
  if (::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
    setup_failed("ask for the times of sending on", path, errno);
}
} // namespace

platform::UniqueFd bind_service_socket(std::string_view fixed_path, SocketKind kind) {
  std::string path = platform::system_path(fixed_path);
  std::optional<platform::UnixAddress> address = platform::unix_address(path);
  if (!address)
    setup_failed("bind", path, ENAMETOOLONG);

  // lstat, not stat: a dangling link left at the path is removed like any other stale object.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0)
    setup_failed("remove", path, errno);

  int type = kind == SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM;
  platform::UniqueFd fd(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
  if (!fd)
    setup_failed("create a socket for", path, errno);
  if (kind == SocketKind::Datagram)
    ask_about_senders(fd.get(), path);
  if (::bind(fd.get(), address->get(), address->length) != 0)
    setup_failed("bind", path, errno);
  if (kind == SocketKind::Stream && ::listen(fd.get(), -1) != 0)
    setup_failed("listen on", path, errno);
  if (::chmod(path.c_str(), 0777) != 0)
    setup_failed("set the mode of", path, errno);
  return fd;
}

} // namespace rootwarden
