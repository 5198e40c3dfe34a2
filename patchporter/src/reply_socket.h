// The requester's own datagram socket: bound at a fresh path in the temporary directory before the
// request goes out, so that the daemon's install mode can answer there, and removed again on every
// way out, so that no socket file outlives the run.
#pragma once

#include "held_signals.h"
#include "platform/system/unique_fd.h"

#include <chrono>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace patchporter {

class ReplySocket {
public:
  /// Binds a socket at ".tmp" followed by six random letters and digits in `directory` (an
  /// absolute path). The error is a description of the failure.
  static tl::expected<ReplySocket, std::string> bind_fresh(const std::string& directory);

  ReplySocket(ReplySocket&& other) noexcept;
  ReplySocket& operator=(ReplySocket&&) = delete;
  ReplySocket(const ReplySocket&) = delete;
  ReplySocket& operator=(const ReplySocket&) = delete;
  ~ReplySocket();

  const std::string& path() const { return path_; }

  /// Sends `request` as one datagram to the socket at `to`, waiting a few seconds at most for room
  /// in its queue.
  tl::expected<void, std::string> send(std::string_view request, const std::string& to) const;

  /// Waits up to `bound` for one datagram (of any content) and reads at most one byte of it.
  /// Every catchable signal that would end the process (SIGINT, SIGTERM, SIGUSR1, the real-time
  /// signals, ...) ends the wait as a failure instead: they are held back from before the name is
  /// chosen until the file is removed, so that none of them can end the process while the file
  /// exists. A fault (SIGSEGV, ...) or an abort still ends it, after removing the file.
  tl::expected<void, std::string> wait_for_reply(std::chrono::milliseconds bound);

  /// Removes the socket file and lets the held-back signals act again.
  void remove_file();

private:
  ReplySocket(HeldSignals held, platform::UniqueFd fd, std::string path);

  HeldSignals held_;
  platform::UniqueFd fd_;
  std::string path_;
};

} // namespace patchporter
