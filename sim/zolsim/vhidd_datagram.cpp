// The fake service's side of the datagram protocols (v2 to v5): one datagram socket in the
// root-only folder's "vhidd_server", every datagram logged, heartbeats (first byte 0x00) answered
// to their sender with the same bytes.
#include "vhidd_service.h"

#include "platform/system/unique_fd.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace zolsim::vhidd {

namespace {
void send_logged(int fd, const sockaddr_un& to, socklen_t to_length,
                 std::span<const std::uint8_t> bytes, Log& log) {
  if (::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
               to_length) == static_cast<ssize_t>(bytes.size()))
    log.message("send", bytes);
  else
    log.event("send-failed", std::strerror(errno));
}

// Neither may end the client's wait: one is short, the other does not begin with 0x00. They go
// at once, ahead of an answer that may come late.
void send_junk(int fd, const sockaddr_un& to, socklen_t to_length, Log& log) {
  std::array<std::uint8_t, 4> short_one{0x00, 0x88, 0x13, 0x00};
  std::array<std::uint8_t, 5> other{0x01, 0x88, 0x13, 0x00, 0x00};
  send_logged(fd, to, to_length, short_one, log);
  send_logged(fd, to, to_length, other, log);
}
} // namespace

int serve_datagram(const Options& options, Log& log) {
  std::error_code ec;
  std::filesystem::create_directories(root_only_path("/vhidd_server"), ec);
  std::filesystem::create_directories(root_only_path("/vhidd_client"), ec);
  std::string path = root_only_path("/vhidd_server/" + options.socket_name);
  platform::UniqueFd fd = bind_service_socket(path, SOCK_DGRAM);
  if (!fd)
    return 1;
  log.event("listen", path);
  std::printf("ready\n");
  std::fflush(stdout);

  std::uint64_t received = 0;
  std::vector<std::uint8_t> buffer(65536);
  while (true) {
    sockaddr_un from{};
    socklen_t from_length = sizeof from;
    ssize_t n = ::recvfrom(fd.get(), buffer.data(), buffer.size(), 0,
                           reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      log.event("recv-failed", std::strerror(errno));
      return 1;
    }
    std::span<const std::uint8_t> datagram(buffer.data(), static_cast<size_t>(n));
    log.message("recv", datagram);
    ++received;
    if (n >= 1 && buffer[0] == 0x00 && !options.no_answer && from_length > sizeof(sa_family_t)) {
      std::vector<std::uint8_t> copy(datagram.begin(), datagram.end());
      if (options.answer_junk)
        send_junk(fd.get(), from, from_length, log);
      if (options.answer_delay_ms > 0)
        std::thread([&options, &log, sock = fd.get(), from, from_length, copy] {
          std::this_thread::sleep_for(std::chrono::milliseconds(options.answer_delay_ms));
          send_logged(sock, from, from_length, copy, log);
        }).detach();
      else
        send_logged(fd.get(), from, from_length, copy, log);
    }
    if (options.remove_after && received == *options.remove_after) {
      ::unlink(path.c_str());
      log.event("removed", path);
    }
    if (options.close_after && received == *options.close_after) {
      fd.reset();
      log.event("closed");
      stay();
    }
    if (options.stall_after && received == *options.stall_after) {
      log.event("stalled");
      stay();
    }
  }
}

} // namespace zolsim::vhidd
