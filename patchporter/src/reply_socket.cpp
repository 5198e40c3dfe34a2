#include "reply_socket.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace patchporter {

namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 65536;
// The kernel holds a datagram sender while the receiver's queue is full, and the daemon serves one
// request at a time; the signals that would end the wait are held back meanwhile, so the send
// itself must give up once this has passed.
constexpr timeval kSendBound{5, 0};

std::string describe(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Rejection sampling keeps the 62 characters equally likely.
tl::expected<std::string, std::string> random_name() {
  std::string name = ".tmp";
  while (name.size() < 10) {
    std::array<unsigned char, 16> bytes;
    if (::getentropy(bytes.data(), bytes.size()) != 0)
      return tl::unexpected(describe("cannot draw a random name", errno));
    for (unsigned char b : bytes)
      if (b < 248 && name.size() < 10)
        name.push_back(kNameCharacters[b % kNameCharacters.size()]);
  }
  return name;
}

// An empty file taken exclusively reserves the name; it is removed again right before the bind.
tl::expected<std::string, std::string> reserve_fresh_path(const std::string& directory) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    auto name = random_name();
    if (!name)
      return tl::unexpected(name.error());
    std::string path = directory + "/" + *name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return path;
    }
    if (errno != EEXIST)
      return tl::unexpected(describe("cannot make a temporary file in " + directory, errno));
  }
  return tl::unexpected("no free temporary name in " + directory);
}

tl::expected<sockaddr_un, std::string> address_of(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path)
    return tl::unexpected(describe(path, ENAMETOOLONG));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// Every signal whose default action ends the process, apart from those that cannot be caught and
// the faults a program raises on itself (see on_fault). Built at run time: the real-time signals
// the C library leaves to programs start at SIGRTMIN, which is not a constant.
std::vector<int> ending_signals() {
  std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGTERM, SIGUSR1,
                           SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                           SIGPOLL, SIGPWR,  SIGSTKFLT};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    signals.push_back(sig);
  return signals;
}

const std::vector<int>& held_back() {
  static const std::vector<int> signals = ending_signals();
  return signals;
}

sigset_t held_back_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : held_back())
    sigaddset(&set, sig);
  return set;
}

// A handler that does nothing turns each held-back signal into an interrupted wait.
void on_signal(int) {}

// The faults cannot be held back: one that the program raises on itself while blocked ends it at
// once. Their handler removes the file (unlink is safe in a handler) and lets the fault end the
// process as it would have. The path is copied here before the bind, for the handler alone.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
char fault_unlink_path[sizeof(sockaddr_un::sun_path)];

void on_fault(int sig) {
  ::unlink(fault_unlink_path);
  ::raise(sig); // the action is the default again (SA_RESETHAND) and not blocked (SA_NODEFER)
}

void set_action(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

void hold_back_signals(const std::string& path) {
  sigset_t set = held_back_signals();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  for (int sig : held_back())
    set_action(sig, on_signal, 0);
  std::memcpy(fault_unlink_path, path.c_str(), path.size() + 1); // fits: checked by address_of
  for (int sig : kFaultSignals)
    set_action(sig, on_fault, SA_RESETHAND | SA_NODEFER);
}

// A signal that came meanwhile takes its ordinary effect now, with no file left behind.
void release_signals() {
  for (int sig : kFaultSignals)
    set_action(sig, SIG_DFL, 0);
  for (int sig : held_back())
    set_action(sig, SIG_DFL, 0);
  sigset_t set = held_back_signals();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

tl::expected<ReplySocket, std::string> ReplySocket::bind_fresh(const std::string& directory) {
  auto path = reserve_fresh_path(directory);
  if (!path)
    return tl::unexpected(path.error());
  auto addr = address_of(*path);
  if (!addr)
    return tl::unexpected("cannot bind the reply socket: " + addr.error());
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd)
    return tl::unexpected(describe("cannot create the reply socket", errno));
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kSendBound, sizeof kSendBound) != 0)
    return tl::unexpected(describe("cannot bound the wait to send the request", errno));
  hold_back_signals(*path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    int error = errno;
    release_signals();
    return tl::unexpected(describe("cannot bind the reply socket at " + *path, error));
  }
  return ReplySocket(std::move(fd), std::move(*path));
}

ReplySocket::ReplySocket(platform::UniqueFd fd, std::string path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

ReplySocket::ReplySocket(ReplySocket&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})) {}

ReplySocket::~ReplySocket() { remove_file(); }

void ReplySocket::remove_file() {
  if (path_.empty())
    return;
  ::unlink(path_.c_str());
  path_.clear();
  release_signals();
}

tl::expected<void, std::string> ReplySocket::send(std::string_view request,
                                                  const std::string& to) const {
  auto addr = address_of(to);
  if (!addr)
    return tl::unexpected("cannot send the request: " + addr.error());
  for (;;) {
    ssize_t n = ::sendto(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
    if (n >= 0)
      return {};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return tl::unexpected("cannot send the request to " + to + ": no room within " +
                            std::to_string(kSendBound.tv_sec) + " seconds");
    if (errno != EINTR)
      return tl::unexpected(describe("cannot send the request to " + to, errno));
  }
}

tl::expected<void, std::string>
ReplySocket::wait_for_reply(std::chrono::milliseconds bound) const {
  sigset_t during_wait;
  ::sigprocmask(SIG_SETMASK, nullptr, &during_wait);
  for (int sig : held_back())
    sigdelset(&during_wait, sig);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
  timespec timeout{static_cast<time_t>(seconds.count()),
                   static_cast<long>(std::chrono::nanoseconds(bound - seconds).count())};
  pollfd p{fd_.get(), POLLIN, 0};
  int ready = ::ppoll(&p, 1, &timeout, &during_wait);
  if (ready < 0 && errno == EINTR)
    return tl::unexpected(std::string("stopped by a signal while waiting for the installation"));
  if (ready < 0)
    return tl::unexpected(describe("cannot wait for the installer's reply", errno));
  if (ready == 0)
    return tl::unexpected("no reply from the update installer within " +
                          std::to_string(seconds.count()) + " seconds");
  char byte;
  for (;;) {
    ssize_t n = ::recv(fd_.get(), &byte, 1, 0);
    if (n >= 0)
      return {};
    if (errno != EINTR)
      return tl::unexpected(describe("cannot read the installer's reply", errno));
  }
}

} // namespace patchporter
