#include "reply_socket.h"

#include "platform/system/unix_address.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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
    platform::UniqueFd reserved(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (reserved) {
      reserved.reset();
      ::unlink(path.c_str());
      return path;
    }
    if (errno != EEXIST)
      return tl::unexpected(describe("cannot make a temporary file in " + directory, errno));
  }
  return tl::unexpected("no free temporary name in " + directory);
}

tl::expected<platform::UnixAddress, std::string> address_of(const std::string& path) {
  auto address = platform::unix_address(path);
  if (!address)
    return tl::unexpected(describe(path, ENAMETOOLONG));
  return *address;
}

} // namespace

tl::expected<ReplySocket, std::string> ReplySocket::bind_fresh(const std::string& directory) {
  // Before the name is reserved, so that not even the empty file that reserves it is left.
  auto held = HeldSignals::hold();
  if (!held)
    return tl::unexpected(held.error());
  auto path = reserve_fresh_path(directory);
  if (!path)
    return tl::unexpected(path.error());
  auto addr = address_of(*path);
  if (!addr)
    return tl::unexpected("cannot bind the reply socket: " + addr.error());
  held->remove_on_fault(*path);
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd)
    return tl::unexpected(describe("cannot create the reply socket", errno));
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kSendBound, sizeof kSendBound) != 0)
    return tl::unexpected(describe("cannot bound the wait to send the request", errno));
  if (::bind(fd.get(), addr->get(), addr->length) != 0)
    return tl::unexpected(describe("cannot bind the reply socket at " + *path, errno));
  return ReplySocket(std::move(*held), std::move(fd), std::move(*path));
}

ReplySocket::ReplySocket(HeldSignals held, platform::UniqueFd fd, std::string path)
    : held_(std::move(held)), fd_(std::move(fd)), path_(std::move(path)) {}

ReplySocket::ReplySocket(ReplySocket&& other) noexcept
    : held_(std::move(other.held_)), fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})) {}

ReplySocket::~ReplySocket() { remove_file(); }

void ReplySocket::remove_file() {
  if (path_.empty())
    return;
  ::unlink(path_.c_str());
  path_.clear();
  held_.release();
}

tl::expected<void, std::string> ReplySocket::send(std::string_view request,
                                                  const std::string& to) const {
  auto addr = address_of(to);
  if (!addr)
    return tl::unexpected("cannot send the request: " + addr.error());
  for (;;) {
    ssize_t n = ::sendto(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL, addr->get(),
                         addr->length);
    if (n >= 0)
      return {};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return tl::unexpected("cannot send the request to " + to + ": no room within " +
                            std::to_string(kSendBound.tv_sec) + " seconds");
    if (errno != EINTR)
      return tl::unexpected(describe("cannot send the request to " + to, errno));
  }
}

tl::expected<void, std::string> ReplySocket::wait_for_reply(std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p[2] = {{held_.fd(), POLLIN, 0}, {fd_.get(), POLLIN, 0}};
    int ready =
        ::poll(p, 2, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return tl::unexpected(describe("cannot wait for the installer's reply", errno));
    // A signal that came with the reply still ends the run: nothing is relaunched.
    if (p[0].revents != 0)
      return tl::unexpected("stopped by a signal (" + std::string(strsignal(held_.take())) +
                            ") while waiting for the installation");
    if (ready == 0)
      return tl::unexpected(
          "no reply from the update installer within " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
          " seconds");
    break;
  }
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
