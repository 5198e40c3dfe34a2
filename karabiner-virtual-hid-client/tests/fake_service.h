// `zolsim vhidd` run as a child process for one test, and its log read back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvhc_testing {

struct LogLine {
  std::string kind;       // recv, send, accept, ...
  std::string text;       // hex for messages
  std::string connection; // stream messages: the connection's number
};

class FakeService {
public:
  /// Runs `zolsim vhidd ARGS...` and waits until it prints "ready".
  explicit FakeService(std::vector<std::string> args);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  bool ready() const { return ready_; }
  std::vector<LogLine> log() const;
  /// The hex of every message received, in order; heartbeats are left out unless asked for.
  std::vector<std::string> requests(bool with_heartbeats = false) const;
  std::vector<std::string> heartbeats() const;
  /// Waits until `done` holds of the log, looking again each time the service writes to it;
  /// false when it still does not hold after 30 s, or when the service has no log.
  bool wait_until(const std::function<bool(const std::vector<LogLine>&)>& done) const;

private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

/// A heartbeat as the service logs it: the datagram one, or the stream frame.
bool is_heartbeat(const std::string& hex);

std::string hex(std::span<const std::uint8_t> bytes);

/// Entries of /proc/self/fd and /proc/self/task.
int open_descriptors();
int threads();
/// threads(), once the kernel has let go of threads that were joined a moment ago: a joined
/// thread can stay listed for a short while after its exit. Waits (up to 10 s) for `at_most`.
int threads_settled(int at_most);

} // namespace kvhc_testing
