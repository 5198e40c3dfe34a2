#include "service_datagrams.h"

#include "service_socket.h"

#include <poll.h>

namespace rootwarden {

namespace {

// The record must be there before the socket: a datagram sent before it began could not be
// vouched for. Without it (a process that may not watch every process, a kernel that keeps no
// such record), a sender that changes its program between sending and the check on arrival can
// still pass; nothing closes that window then.
std::optional<platform::security::ProcessEvents> start_record() {
  auto events = platform::security::ProcessEvents::open();
  if (!events)
    return std::nullopt;
  return std::move(*events);
}

} // namespace

ServiceDatagrams::ServiceDatagrams(std::string_view fixed_path)
    : events_(start_record()), socket_(bind_service_socket(fixed_path, SocketKind::Datagram)) {}

DatagramRequest ServiceDatagrams::next_from_application(std::span<char> buffer) {
  platform::security::ProcessEvents* events = events_ ? &*events_ : nullptr;
  for (;;) {
    // Events are taken while no datagram comes too, so that none is lost for lack of room.
    pollfd waits[2] = {{socket_.get(), POLLIN, 0}, {events ? events->fd() : -1, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0)
      continue; // interrupted by a signal
    if (events && waits[1].revents != 0)
      events->take_events();
    if (waits[0].revents == 0)
      continue;
    auto datagram = receive_datagram(socket_.get(), buffer);
    if (datagram && sent_by_application(*datagram, events))
      return std::move(*datagram);
  }
}

} // namespace rootwarden
