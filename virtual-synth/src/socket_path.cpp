#include "socket_path.h"

#include "internal_ipc/virtual_synth.h"
#include "platform/foundation/group_container.h"
#include "platform/system/unix_address.h"

#include <fcntl.h>
#include <sys/socket.h>

namespace virtual_synth {

namespace {
// sizeof(sockaddr_un::sun_path) on macOS, the terminating NUL included.
constexpr std::size_t kMacSocketPathRoom = 104;
} // namespace

std::optional<std::string> socket_path() {
  auto container = platform::foundation::container_url_for_security_application_group(
      internal_ipc::kVirtualSynthApplicationGroup);
  if (!container)
    return std::nullopt;
  return container->append("/").append(internal_ipc::kVirtualSynthSocketName);
}

platform::UniqueFd connect_to_host(std::string_view path) {
  if (path.size() >= kMacSocketPathRoom)
    return {};
  auto address = platform::unix_address(path);
  if (!address)
    return {};
  // A Mac refuses a connection that finds the host's backlog full; Linux would hold a blocking
  // connect until the host accepts. Connecting without blocking gives the Mac's answer (EAGAIN
  // in place of ECONNREFUSED); a Unix connect that succeeds is complete at once, and the
  // connection then blocks as usual.
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd)
    return {};
  if (::connect(fd.get(), address->get(), address->length) != 0)
    return {};
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return {};
  return fd;
}

bool is_server_active() {
  auto path = socket_path();
  return path && connect_to_host(*path).valid();
}

} // namespace virtual_synth
