// A datagram service's socket with the record of process events that its checks read. Each
// datagram is checked as it arrives, and against the program its sender ran when it sent it: a
// sender that queues datagrams and then runs a signed program must not pass for that program.
#pragma once

#include "datagram_request.h"
#include "platform/security/process_events.h"
#include "platform/system/unique_fd.h"

#include <optional>
#include <span>
#include <string_view>

namespace rootwarden {

class ServiceDatagrams {
public:
  /// Starts the record, then binds the socket at the mapped `fixed_path` (`bind_service_socket`:
  /// a failure ends the daemon). Where the record cannot be had, senders are checked on arrival
  /// alone.
  explicit ServiceDatagrams(std::string_view fixed_path);

  /// Waits for the next datagram that one of the application's own processes sent, its bytes in
  /// `buffer`; every other datagram, and every failed receive, is dropped on the way.
  DatagramRequest next_from_application(std::span<char> buffer);

private:
  std::optional<platform::security::ProcessEvents> events_;
  platform::UniqueFd socket_;
};

} // namespace rootwarden
