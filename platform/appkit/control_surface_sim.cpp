// The control surface's server: a Unix stream socket at sim/ui/<pid>.sock served on the
// application's main run loop, one JSON request a line and one JSON answer a line.
//
// A request may close the last window, which stops the server from inside one of its own
// callbacks: the server is shared with those callbacks, so that the connection being served
// still gets its answer, and stopping only closes the listener, unlinks the socket and lets the
// connections go.
#include "platform/appkit/control_surface.h"

#include "platform/appkit/application.h"
#include "platform/corefoundation/main_run_loop.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::appkit {
namespace {

/// A line longer than this is refused and its connection closed.
constexpr std::size_t kMaxRequest = 1 << 20;
/// How many pieces of 64 KiB one turn of the loop reads from a connection.
constexpr int kPiecesPerTurn = 32;
/// How long an answer waits for a reader that does not read.
constexpr int kSendTimeoutMs = 5000;

/// The socket being served, for the exit handler: a host that exits with a window on screen runs
/// no cleanup of its environment, and a socket left behind would name a window that is gone. A
/// plain buffer, so that exit touches no object another thread may be destroying.
char g_served_path[sizeof(sockaddr_un::sun_path)];
std::atomic<bool> g_serving{false};

void unlink_served_socket() {
  if (g_serving.exchange(false))
    ::unlink(g_served_path);
}

/// Registers the exit handler once. In a shared image glibc binds it to that image, so it also
/// runs, and goes, when the image is unloaded.
void note_served(const std::string& path) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(unlink_served_socket); });
  std::snprintf(g_served_path, sizeof g_served_path, "%s", path.c_str());
  g_serving = true;
}

struct Connection {
  UniqueFd fd;
  std::string pending;
  std::shared_ptr<cf::MainLoopItem> source;
};

/// Sends all of `bytes` on the non-blocking `fd`, waiting for room at most kSendTimeoutMs at a
/// time. False when the peer has gone or does not read.
bool send_answer(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
      if (::poll(&p, 1, kSendTimeoutMs) > 0)
        continue;
    }
    return false;
  }
  return true;
}

class Server : public std::enable_shared_from_this<Server> {
public:
  Server(NSApplication& app, std::string path, UniqueFd listener)
      : app_(std::static_pointer_cast<NSApplication>(app.shared_from_this())),
        loop_(app.run_loop()), path_(std::move(path)), listener_(std::move(listener)) {}

  bool serve() {
    std::weak_ptr<Server> self = weak_from_this();
    auto source = loop_.add_readable_source(listener_.get(), [self] {
      if (auto s = self.lock())
        s->accept_all();
    });
    if (!source) {
      std::fprintf(stderr, "window control surface: cannot serve %s: %s\n", path_.c_str(),
                   std::strerror(source.error()));
      return false;
    }
    listen_source_ = *source;
    return true;
  }

  void stop() {
    if (stopped_)
      return;
    stopped_ = true;
    if (listen_source_)
      listen_source_->invalidate();
    listener_.reset();
    g_serving = false;
    ::unlink(path_.c_str());
    for (auto& c : connections_)
      if (c->source)
        c->source->invalidate();
    connections_.clear();
  }

  const std::string& path() const { return path_; }

private:
  void accept_all() {
    while (!stopped_) {
      int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED)
          continue;
        return; // EAGAIN: all taken; anything else: try again at the next wake-up
      }
      auto c = std::make_shared<Connection>();
      c->fd.reset(fd);
      std::weak_ptr<Server> self = weak_from_this();
      std::weak_ptr<Connection> weak = c;
      auto source = loop_.add_readable_source(fd, [self, weak] {
        auto s = self.lock();
        auto conn = weak.lock();
        if (s && conn)
          s->read_from(conn);
      });
      if (!source)
        continue; // the connection is dropped
      c->source = *source;
      connections_.push_back(std::move(c));
    }
  }

  void drop(const std::shared_ptr<Connection>& c) {
    if (c->source)
      c->source->invalidate();
    std::erase(connections_, c);
  }

  // Serves each piece as it arrives, so that a request without an end is refused once it passes
  // its limit rather than held whole; a turn reads a bounded number of pieces, so that a peer
  // that never stops writing cannot hold the JavaScript thread (the source stays readable).
  void read_from(const std::shared_ptr<Connection>& c) {
    char buffer[65536];
    for (int piece = 0; piece < kPiecesPerTurn;) {
      ssize_t n = ::recv(c->fd.get(), buffer, sizeof buffer, 0);
      if (n > 0) {
        c->pending.append(buffer, static_cast<std::size_t>(n));
        if (!serve_lines(c))
          return drop(c);
        ++piece;
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
      serve_lines(c);
      return drop(c); // end of stream or a failure: the peer is gone
    }
  }

  /// Answers every whole line received; false when the connection must end.
  bool serve_lines(const std::shared_ptr<Connection>& c) {
    std::size_t start = 0;
    bool alive = true;
    while (alive && !stopped_) {
      std::size_t end = c->pending.find('\n', start);
      if (end == std::string::npos)
        break;
      std::string_view line(c->pending.data() + start, end - start);
      start = end + 1;
      if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        continue;
      nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
      nlohmann::ordered_json answer =
          request.is_discarded()
              ? nlohmann::ordered_json{{"ok", false},
                                       {"error", "a request is one JSON object a line"}}
              : handle_ui_request(*app_, request);
      alive = send_answer(c->fd.get(), answer.dump() + "\n");
    }
    c->pending.erase(0, start);
    if (c->pending.size() > kMaxRequest) {
      send_answer(c->fd.get(), R"({"ok":false,"error":"a request line is longer than 1 MiB"})"
                               "\n");
      return false;
    }
    return alive && !stopped_;
  }

  std::shared_ptr<NSApplication> app_;
  cf::MainRunLoop& loop_;
  std::string path_;
  UniqueFd listener_;
  std::shared_ptr<cf::MainLoopItem> listen_source_;
  std::vector<std::shared_ptr<Connection>> connections_;
  bool stopped_ = false;
};

class ServedSurface final : public ControlSurface {
public:
  explicit ServedSurface(std::shared_ptr<Server> server) : server_(std::move(server)) {}
  ~ServedSurface() override { server_->stop(); }
  const std::string& path() const override { return server_->path(); }

private:
  std::shared_ptr<Server> server_;
};

} // namespace

std::string ui_socket_folder() {
  std::string sim = sim_path("");
  return sim.empty() ? sim : sim_path("ui");
}

std::string ui_socket_path(pid_t pid) {
  std::string folder = ui_socket_folder();
  return folder.empty() ? folder : folder + "/" + std::to_string(pid) + ".sock";
}

std::unique_ptr<ControlSurface> ControlSurface::start(NSApplication& app) {
  std::string path = ui_socket_path(::getpid());
  if (path.empty())
    return nullptr; // no simulated Mac: nobody to serve
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "window control surface: %s %s: %s\n", what, path.c_str(),
                 std::strerror(errno));
    return nullptr;
  };
  ::mkdir(sim_path("").c_str(), 0777);
  ::mkdir(ui_socket_folder().c_str(), 0777);
  auto address = unix_address(path);
  if (!address) {
    errno = ENAMETOOLONG;
    return fail("cannot bind");
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd)
    return fail("cannot make a socket for");
  ::unlink(path.c_str()); // left by an earlier process of the same id
  if (::bind(fd.get(), address->get(), address->length) != 0)
    return fail("cannot bind");
  if (::listen(fd.get(), 64) != 0)
    return fail("cannot listen on");
  auto server = std::make_shared<Server>(app, path, std::move(fd));
  if (!server->serve()) {
    ::unlink(path.c_str());
    return nullptr;
  }
  note_served(path);
  return std::make_unique<ServedSurface>(std::move(server));
}

} // namespace platform::appkit
