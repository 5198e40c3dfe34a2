#include "platform/system/fd_io.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
template <typename Step> bool transfer_all(std::size_t size, Step step) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = step(done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
} // namespace

bool write_all(int fd, std::string_view bytes) {
  return transfer_all(bytes.size(), [&](std::size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

bool send_all(int fd, std::string_view bytes) {
  return transfer_all(bytes.size(), [&](std::size_t done) {
    return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
  });
}

bool send_all(int fd, std::span<const std::uint8_t> bytes) {
  return send_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool read_exact(int fd, std::span<std::uint8_t> bytes) {
  return transfer_all(bytes.size(), [&](std::size_t done) {
    return ::recv(fd, bytes.data() + done, bytes.size() - done, 0);
  });
}

} // namespace platform
