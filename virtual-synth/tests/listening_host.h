// The host's side of the "vsynth" socket, for tests: the group container made in the simulated
// Mac, a listener at the socket path, and one accepted connection per utterance, read and
// answered by the test itself so that it chooses each step's moment.
#pragma once

#include "socket_path.h"

#include "internal_ipc/virtual_synth.h"
#include "platform/system/fatal.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace virtual_synth::testing {

/// Makes the group container under the current simulation root; returns the socket path.
inline std::string make_group_container() {
  std::filesystem::create_directories(platform::home_directory() + "/Library/Group Containers/" +
                                      std::string(internal_ipc::kVirtualSynthApplicationGroup));
  auto path = socket_path();
  if (!path)
    platform::fatal("no group container after making it");
  return *path;
}

class ListeningHost {
public:
  /// Listens at the socket path of the current simulation root (making the container).
  ListeningHost() : ListeningHost(make_group_container()) {}
  explicit ListeningHost(std::string path) : path_(std::move(path)) {
    auto address = platform::unix_address(path_);
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !listener_ || ::bind(listener_.get(), address->get(), address->length) != 0 ||
        ::listen(listener_.get(), 64) != 0)
      platform::fatal("cannot listen at " + path_);
  }
  ~ListeningHost() { stop(); }

  /// Stops listening: the socket file goes, and connections not yet accepted are refused.
  void stop() {
    if (listener_) {
      listener_.reset();
      ::unlink(path_.c_str());
    }
  }

  /// The next connection, waiting for it.
  platform::UniqueFd accept() const {
    platform::UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection)
      platform::fatal("accept failed");
    return connection;
  }

  /// Whether a connection waits to be accepted, looking without waiting.
  bool has_pending_connection() const {
    pollfd p{.fd = listener_.get(), .events = POLLIN, .revents = 0};
    return ::poll(&p, 1, 0) == 1;
  }

  /// Connects until the backlog has no room left for another connection; the connections wait
  /// unaccepted for as long as the caller keeps them.
  std::vector<platform::UniqueFd> fill_backlog() const {
    std::vector<platform::UniqueFd> waiting;
    auto address = platform::unix_address(path_);
    for (;;) {
      platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      if (!fd || !address)
        platform::fatal("cannot make a socket");
      if (::connect(fd.get(), address->get(), address->length) != 0) {
        if (errno != EAGAIN)
          platform::fatal("cannot fill the backlog");
        return waiting;
      }
      waiting.push_back(std::move(fd));
    }
  }

  const std::string& path() const { return path_; }

private:
  std::string path_;
  platform::UniqueFd listener_;
};

/// Everything the peer sends until it shuts down its sending side or closes.
inline std::string read_to_end(int connection) {
  std::string out;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return out;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

/// One line, its line feed included (or what came before end of stream).
inline std::string read_line(int connection) {
  std::string out;
  char c;
  while (::recv(connection, &c, 1, 0) == 1) {
    out.push_back(c);
    if (c == '\n')
      break;
  }
  return out;
}

/// The host's answer: one byte, whose value is not read.
inline void answer(int connection) {
  if (::send(connection, "!", 1, MSG_NOSIGNAL) != 1)
    platform::fatal("cannot answer");
}

} // namespace virtual_synth::testing
