#include "platform/iokit/sim_registry.h"

#include "platform/system/fd_io.h"
#include "platform/system/paths.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform::iokit::sim {

std::string registry_socket_path() { return platform::sim_path("hid.sock"); }

std::optional<RegistryConnection> RegistryConnection::connect() {
  std::string path = registry_socket_path();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path)
    return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd)
    return std::nullopt;
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINTR)
      return std::nullopt;
  }
  return RegistryConnection(std::move(fd));
}

RegistryConnection::RegistryConnection(UniqueFd fd) : fd_(std::move(fd)) {}
RegistryConnection::RegistryConnection(RegistryConnection&&) noexcept = default;
RegistryConnection& RegistryConnection::operator=(RegistryConnection&&) noexcept = default;
RegistryConnection::~RegistryConnection() = default;

bool RegistryConnection::send(const nlohmann::json& message) {
  std::string line = message.dump();
  line.push_back('\n');
  return send_all(fd_.get(), line);
}

bool RegistryConnection::fill(bool wait) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_.get(), buf, sizeof buf, wait ? 0 : MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    if (n <= 0)
      return false;
    input_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<std::string> RegistryConnection::next_line() {
  std::size_t end = input_.find('\n', consumed_);
  if (end == std::string::npos) {
    // Taken lines are dropped from the front once per read, not once per line.
    input_.erase(0, consumed_);
    consumed_ = 0;
    return std::nullopt;
  }
  std::string line = input_.substr(consumed_, end - consumed_);
  consumed_ = end + 1;
  return line;
}

std::optional<nlohmann::json> RegistryConnection::request(const nlohmann::json& request) {
  if (!send(request))
    return std::nullopt;
  for (;;) {
    while (std::optional<std::string> line = next_line()) {
      if (is_value_line(*line)) {
        events_.push_back(std::move(*line));
        continue;
      }
      nlohmann::json message = nlohmann::json::parse(*line, nullptr, false);
      if (!message.is_object())
        return std::nullopt;
      if (!message.contains("event"))
        return message;
      events_.push_back(std::move(*line));
    }
    if (!fill(/*wait=*/true))
      return std::nullopt;
  }
}

bool RegistryConnection::take_events(std::vector<std::string>& out) {
  bool open = fill(/*wait=*/false);
  for (auto& e : events_)
    out.push_back(std::move(e));
  events_.clear();
  // Whatever else arrives unasked is an event.
  while (std::optional<std::string> line = next_line())
    out.push_back(std::move(*line));
  return open;
}

} // namespace platform::iokit::sim
