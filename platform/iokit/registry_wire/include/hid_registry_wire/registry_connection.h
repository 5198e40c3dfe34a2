// A client's connection to the simulated IOKit HID registry (`zolsim hidd`), which every process
// of the simulated Mac shares, as the kernel's registry is shared. A request gets exactly one
// reply; events that arrive while a reply is awaited are kept for `take_events`.
#pragma once

#include "platform/system/unique_fd.h"

#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace hid_registry_wire {

class RegistryConnection {
public:
  /// Connects to the registry; none when no registry runs (a machine with no HID devices).
  static std::optional<RegistryConnection> connect();

  RegistryConnection(RegistryConnection&&) noexcept;
  RegistryConnection& operator=(RegistryConnection&&) noexcept;
  ~RegistryConnection();

  /// Sends `request` and waits for its reply; none when the registry has gone.
  std::optional<nlohmann::json> request(const nlohmann::json& request);
  /// Sends `message` without waiting for a reply; false when the registry has gone.
  bool send(const nlohmann::json& message);
  /// Moves the event lines received so far, and those readable now without waiting, to `out`.
  /// False once the registry has closed the connection (the events before the end are still given).
  bool take_events(std::vector<std::string>& out);
  /// Whether events are held that `take_events` would give without reading.
  bool has_events() const { return !events_.empty(); }
  int fd() const { return fd_.get(); }

private:
  explicit RegistryConnection(platform::UniqueFd fd);
  /// Reads what arrives (waiting when `wait`); false at the end of the connection or on an error.
  bool fill(bool wait);
  /// Takes one complete line out of the input, if there is one.
  std::optional<std::string> next_line();

  platform::UniqueFd fd_;
  std::string input_;
  std::size_t consumed_ = 0; ///< the bytes of `input_` already taken as lines
  std::deque<std::string> events_;
};

} // namespace hid_registry_wire
