// The record through the kernel's process events: a netlink connector socket subscribed to the
// process group (CN_IDX_PROC). Each exec, fork and exit is queued to it by the process itself,
// stamped with CLOCK_MONOTONIC, so once an exec has ended its event is already waiting here. Only
// the latest change of each process id is kept, for a few seconds: enough for a datagram that is
// looked at as it arrives. An event lost for lack of room (ENOBUFS) makes the record whole only
// from when the loss was seen.
#include "platform/security/process_events.h"

#include "platform/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unordered_map>

namespace platform::security {

namespace {

using Nanoseconds = std::int64_t;

// An exec changes /proc/PID/exe a little before its event is queued, at the very end of the exec.
constexpr Nanoseconds kSettle = 30'000'000;
constexpr Nanoseconds kKept = 10'000'000'000;
// Room for a few thousand events while the service is busy with a request.
constexpr int kReceiveBuffer = 4 << 20;
constexpr int kAckWaitMs = 1000;

Nanoseconds now(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return Nanoseconds{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The monotonic time of a realtime stamp, from the offset of the two clocks now (only a clock set
// by root moves it). Reading the monotonic clock first errs towards an earlier time, which counts
// more events as coming after the stamp.
Nanoseconds monotonic_of(const timespec& realtime) {
  Nanoseconds mono = now(CLOCK_MONOTONIC);
  Nanoseconds real = now(CLOCK_REALTIME);
  return Nanoseconds{realtime.tv_sec} * 1'000'000'000 + realtime.tv_nsec - real + mono;
}

// The fields read of an event: its kind, time and the process ids of a fork, the largest of the
// three kinds that count.
constexpr std::size_t kEventLength = offsetof(proc_event, event_data.fork.child_tgid) + sizeof(int);

// One event as the kernel queued it, copied out (it lies unaligned after the connector's header);
// none for anything else (a cut or foreign message).
std::optional<proc_event> event_in(const nlmsghdr* header) {
  if (header->nlmsg_len < NLMSG_LENGTH(sizeof(cn_msg)))
    return std::nullopt;
  const auto* message = static_cast<const cn_msg*>(NLMSG_DATA(header));
  if (message->id.idx != CN_IDX_PROC || message->id.val != CN_VAL_PROC ||
      NLMSG_LENGTH(sizeof(cn_msg) + message->len) > header->nlmsg_len ||
      message->len < kEventLength)
    return std::nullopt;
  proc_event event{};
  std::memcpy(&event, message->data, std::min<std::size_t>(message->len, sizeof event));
  return event;
}

// The process id whose program the event changes: a process's exec, a new process (not a new
// thread), the end of a process's main thread.
std::optional<pid_t> changed_process(const proc_event& event) {
  switch (event.what) {
  case proc_event::PROC_EVENT_EXEC:
    return event.event_data.exec.process_tgid;
  case proc_event::PROC_EVENT_FORK:
    if (event.event_data.fork.child_pid == event.event_data.fork.child_tgid)
      return event.event_data.fork.child_tgid;
    return std::nullopt;
  case proc_event::PROC_EVENT_EXIT:
    if (event.event_data.exit.process_pid == event.event_data.exit.process_tgid)
      return event.event_data.exit.process_tgid;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

} // namespace

struct ProcessEvents::Record {
  UniqueFd socket;
  std::uint32_t port = 0;
  // The time of the latest change of each process id.
  std::unordered_map<pid_t, Nanoseconds> changed_at;
  // From when the record is whole: its start, the latest loss, or the oldest time still kept.
  Nanoseconds whole_since = 0;
  Nanoseconds trimmed_at = 0;

  void note(pid_t tgid, Nanoseconds at) {
    Nanoseconds& latest = changed_at[tgid];
    latest = std::max(latest, at);
  }

  void forget_old() {
    Nanoseconds t = now(CLOCK_MONOTONIC);
    if (t - trimmed_at < kKept / 2)
      return;
    trimmed_at = t;
    Nanoseconds cutoff = t - kKept;
    std::erase_if(changed_at, [&](const auto& entry) { return entry.second < cutoff; });
    whole_since = std::max(whole_since, cutoff);
  }

  bool unchanged(pid_t tgid, Nanoseconds sent) const {
    if (sent < whole_since)
      return false;
    auto it = changed_at.find(tgid);
    return it == changed_at.end() || it->second < sent;
  }

  // Reads one netlink datagram of events; false when none waits. An event of the acknowledgement
  // of our own subscription goes to `ack_error`.
  bool take_one(std::optional<int>* ack_error) {
    alignas(nlmsghdr) char buffer[8192];
    sockaddr_nl from{};
    socklen_t from_length = sizeof from;
    ssize_t n = ::recvfrom(socket.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n < 0 && errno == EINTR)
      return true;
    if (n < 0 && errno == ENOBUFS) {
      whole_since = now(CLOCK_MONOTONIC);
      return true;
    }
    if (n < 0)
      return false;
    // Only the kernel speaks for the kernel.
    if (from_length < sizeof from || from.nl_pid != 0)
      return true;
    int left = static_cast<int>(n);
    for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
      std::optional<proc_event> event = event_in(h);
      if (!event)
        continue;
      if (event->what == proc_event::PROC_EVENT_NONE) {
        const auto* message = static_cast<const cn_msg*>(NLMSG_DATA(h));
        if (ack_error != nullptr && message->ack == port + 1)
          *ack_error = static_cast<int>(event->event_data.ack.err);
        continue;
      }
      if (std::optional<pid_t> tgid = changed_process(*event))
        note(*tgid, static_cast<Nanoseconds>(event->timestamp_ns));
    }
    return true;
  }

  int subscribe() {
    const std::uint32_t op = PROC_CN_MCAST_LISTEN;
    alignas(nlmsghdr) char request[NLMSG_LENGTH(sizeof(cn_msg) + sizeof op)] = {};
    auto* header = reinterpret_cast<nlmsghdr*>(request);
    header->nlmsg_len = sizeof request;
    header->nlmsg_type = NLMSG_DONE;
    header->nlmsg_pid = port;
    auto* message = static_cast<cn_msg*>(NLMSG_DATA(header));
    message->id = {.idx = CN_IDX_PROC, .val = CN_VAL_PROC};
    // The kernel answers every listener, and numbers its messages itself: our answer is the one
    // that carries our port, plus one, as its acknowledgement number.
    message->ack = port;
    message->len = sizeof op;
    std::memcpy(message->data, &op, sizeof op);
    if (::send(socket.get(), request, sizeof request, MSG_NOSIGNAL) != sizeof request)
      return errno;
    Nanoseconds deadline = now(CLOCK_MONOTONIC) + Nanoseconds{kAckWaitMs} * 1'000'000;
    std::optional<int> ack_error;
    while (!ack_error) {
      if (take_one(&ack_error))
        continue;
      Nanoseconds left = deadline - now(CLOCK_MONOTONIC);
      pollfd p{socket.get(), POLLIN, 0};
      // No answer at all: a kernel that hands its events only to its own namespaces.
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) == 0)
        return ETIMEDOUT;
    }
    whole_since = now(CLOCK_MONOTONIC);
    trimmed_at = whole_since;
    return *ack_error;
  }
};

tl::expected<ProcessEvents, int> ProcessEvents::open() {
  auto record = std::make_unique<Record>();
  record->socket.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR));
  if (!record->socket)
    return tl::unexpected(errno);
  int size = kReceiveBuffer;
  if (::setsockopt(record->socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    (void)::setsockopt(record->socket.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = CN_IDX_PROC;
  if (::bind(record->socket.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return tl::unexpected(errno);
  socklen_t length = sizeof addr;
  if (::getsockname(record->socket.get(), reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    return tl::unexpected(errno);
  record->port = addr.nl_pid;
  if (int error = record->subscribe(); error != 0)
    return tl::unexpected(error);
  return ProcessEvents(std::move(record));
}

ProcessEvents::ProcessEvents(std::unique_ptr<Record> record) : record_(std::move(record)) {}
ProcessEvents::ProcessEvents(ProcessEvents&& other) noexcept = default;
ProcessEvents& ProcessEvents::operator=(ProcessEvents&& other) noexcept = default;
ProcessEvents::~ProcessEvents() = default;

int ProcessEvents::fd() const { return record_->socket.get(); }

void ProcessEvents::take_events() {
  while (record_->take_one(nullptr)) {
  }
  record_->forget_old();
}

bool ProcessEvents::unchanged_since(pid_t tgid, const timespec& sent) {
  Nanoseconds sent_at = monotonic_of(sent);
  Nanoseconds deadline = now(CLOCK_MONOTONIC) + kSettle;
  for (;;) {
    take_events();
    if (!record_->unchanged(tgid, sent_at))
      return false;
    Nanoseconds left = deadline - now(CLOCK_MONOTONIC);
    if (left <= 0)
      return true;
    pollfd p{fd(), POLLIN, 0};
    (void)::poll(&p, 1, static_cast<int>(left / 1'000'000) + 1);
  }
}

} // namespace platform::security
