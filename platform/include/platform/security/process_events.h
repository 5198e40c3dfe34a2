// The kernel's record of what processes do (each exec, each new process, each end), kept for a
// short while, so that a request can be judged by the program its sender ran when it SENT it: a
// check of the sender that comes later sees only what the process runs by then.
//
// On Linux the record is the kernel's process events (the proc connector, root only). On a Mac the
// same record would come from Endpoint Security's exec, fork and exit notifications, or from
// kqueue's EVFILT_PROC (NOTE_EXEC, NOTE_FORK, NOTE_EXIT) on each sender.
#pragma once

#include <ctime>
#include <memory>
#include <sys/types.h>
#include <tl/expected.hpp>

namespace platform::security {

class ProcessEvents {
public:
  /// Starts the record. Fails with the errno where this process may not watch every process (it
  /// is not root) or the kernel keeps no such record.
  static tl::expected<ProcessEvents, int> open();

  ProcessEvents(ProcessEvents&& other) noexcept;
  ProcessEvents& operator=(ProcessEvents&& other) noexcept;
  ~ProcessEvents();

  /// Readable while events wait to be taken. Poll it beside the socket that the record serves and
  /// call `take_events` whenever it is readable, so that no event is lost for lack of room.
  int fd() const;

  /// Takes every waiting event into the record without blocking, and forgets what is older than
  /// the record keeps.
  void take_events();

  /// Whether the process `tgid` has gone on running one program since `sent` (CLOCK_REALTIME, as
  /// the kernel stamps a datagram when it is sent): no exec, no new process under that id and no
  /// end of its main thread was reported at or after `sent`, and the record is whole back to then.
  /// Waits a few tens of milliseconds first, for an exec under way to report itself: call it only
  /// after the process's program has been checked. Any doubt answers false.
  bool unchanged_since(pid_t tgid, const timespec& sent);

private:
  struct Record;
  explicit ProcessEvents(std::unique_ptr<Record> record);
  std::unique_ptr<Record> record_;
};

} // namespace platform::security
