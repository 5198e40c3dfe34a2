#include "hid_registry_wire/registry_connection.h"

#include "hid_registry_wire/wire.h"
#include "platform/system/fd_io.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace hid_registry_wire {

std::optional<RegistryConnection> RegistryConnection::connect() {
  std::optional<platform::UnixAddress> address = platform::unix_address(socket_path());
  if (!address)
    return std::nullopt;
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd)
    return std::nullopt;
  while (::connect(fd.get(), address->get(), address->length) != 0) {
    if (errno != EINTR)
      return std::nullopt;
  }
  return RegistryConnection(std::move(fd));
}

RegistryConnection::RegistryConnection(platform::UniqueFd fd) : fd_(std::move(fd)) {}
RegistryConnection::RegistryConnection(RegistryConnection&&) noexcept = default;
RegistryConnection& RegistryConnection::operator=(RegistryConnection&&) noexcept = default;
RegistryConnection::~RegistryConnection() = default;

bool RegistryConnection::send(const nlohmann::json& message) {
  return platform::send_all(fd_.get(), line_of(message));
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
  std::size_t end = input_.find(kLineEnd, consumed_);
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
      nlohmann::json message = parse_line(*line);
      if (!message.is_object())
        return std::nullopt;
      if (!is_event(message))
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

} // namespace hid_registry_wire
