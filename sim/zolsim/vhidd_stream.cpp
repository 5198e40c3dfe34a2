// The fake service's side of the stream protocols (v7, v8): one listening socket in the root-only
// folder, a thread for each connection, every frame logged whole (length prefix included).
#include "vhidd_service.h"

#include "platform/system/fd_io.h"
#include "platform/system/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace zolsim::vhidd {

namespace {
// A request of the service's own with a payload of `length` bytes: 0x04, the request number
// 0x63, then filler.
std::vector<std::uint8_t> long_request(std::uint32_t length) {
  std::vector<std::uint8_t> frame{
      static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  std::vector<std::uint8_t> payload(length, 0xEE);
  if (length >= 1)
    payload[0] = 0x04;
  for (size_t i = 1; i < 9 && i < length; ++i)
    payload[i] = i == 8 ? 0x63 : 0x00;
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::atomic<std::uint64_t> g_frames_everywhere{0};

void serve_connection(platform::UniqueFd connection, std::uint64_t id, const Options& options,
                      Log& log, const std::string& path) {
  std::string name = std::to_string(id);
  ucred cred{};
  socklen_t len = sizeof cred;
  ::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len);
  log.event("accept", name + " pid=" + std::to_string(cred.pid));
  std::uint64_t received = 0;
  std::vector<std::uint8_t> frame;
  while (true) {
    std::uint8_t prefix[4];
    if (!platform::read_exact(connection.get(), std::span(prefix, 4)))
      break;
    std::uint32_t length = (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
                           (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
    if (length > (1u << 20)) {
      log.event("oversized", std::to_string(length));
      break;
    }
    frame.assign(prefix, prefix + 4);
    frame.resize(4 + length);
    if (!platform::read_exact(connection.get(), std::span(frame.data() + 4, length)))
      break;
    log.message("recv", frame, name);
    ++received;
    ++g_frames_everywhere;
    if (received == 1) {
      for (const auto& say : options.say) {
        if (!say.bytes.empty()) {
          if (platform::send_all(connection.get(), say.bytes))
            log.message("send", say.bytes, name);
        } else if (platform::send_all(connection.get(), long_request(say.long_length))) {
          log.event("send-long", std::to_string(say.long_length) + " " + name);
        }
      }
    }
    if (options.remove_after && g_frames_everywhere == *options.remove_after) {
      ::unlink(path.c_str());
      log.event("removed", path);
    }
    if (options.close_after && received == *options.close_after) {
      // Closed before the line is logged, so a test that sees "closed" finds the connection gone.
      connection.reset();
      log.event("closed", name);
      return;
    }
    if (options.stall_after && received == *options.stall_after) {
      log.event("stalled", name);
      stay();
    }
  }
  log.event("eof", name);
}
} // namespace

int serve_stream(const Options& options, Log& log) {
  std::error_code ec;
  std::filesystem::create_directories(root_only_path(""), ec);
  std::string path = root_only_path("/karabiner_virtual_hid_device_service.sock");
  platform::UniqueFd fd = bind_service_socket(path, SOCK_STREAM);
  if (!fd)
    return 1;
  log.event("listen", path);
  std::printf("ready\n");
  std::fflush(stdout);
  for (std::uint64_t id = 1;; ++id) {
    platform::UniqueFd connection(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      log.event("accept-failed", std::strerror(errno));
      return 1;
    }
    std::thread(serve_connection, std::move(connection), id, std::cref(options), std::ref(log),
                std::cref(path))
        .detach();
  }
}

} // namespace zolsim::vhidd
