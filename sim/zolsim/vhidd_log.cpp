// The fake driver service's log and small shared helpers.
#include "vhidd_service.h"

#include "platform/system/hex.h"
#include "platform/system/paths.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace zolsim::vhidd {

Log::Log(const Options& options) : quiet_(options.quiet) {
  std::string path = options.log_path.empty() ? platform::sim_path("vhidd.log") : options.log_path;
  if (path.empty())
    return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

void Log::message(std::string_view kind, std::span<const std::uint8_t> bytes,
                  std::string_view connection) {
  if (quiet_)
    return;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  if (!connection.empty())
    hex.append(" ").append(connection);
  write_line(kind, hex);
}

void Log::event(std::string_view kind, std::string_view text) { write_line(kind, text); }

void Log::write_line(std::string_view kind, std::string_view text) {
  if (!fd_)
    return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char stamp[48];
  int n = std::snprintf(stamp, sizeof stamp, "%lld.%06ld ", static_cast<long long>(now.tv_sec),
                        now.tv_nsec / 1000);
  std::string line(stamp, static_cast<size_t>(n));
  line.append(kind).append(" ").append(text).append("\n");
  // One write per line on an O_APPEND descriptor: lines of concurrent connections never mix.
  (void)::write(fd_.get(), line.data(), line.size());
}

std::string root_only_path(std::string_view relative) {
  return platform::system_path(
      std::string("/Library/Application Support/org.pqrs/tmp/rootonly").append(relative));
}

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    if (c == ' ')
      continue;
    int v = platform::hex_digit_value(c);
    if (v < 0)
      return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0)
    return std::nullopt;
  return out;
}

platform::UniqueFd bind_service_socket(const std::string& path, int type) {
  std::optional<platform::UnixAddress> address = platform::unix_address(path);
  if (!address) {
    std::fprintf(stderr, "zolsim vhidd: bind %s: %s\n", path.c_str(), std::strerror(ENAMETOOLONG));
    return {};
  }
  platform::UniqueFd fd(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
  ::unlink(path.c_str());
  if (!fd || ::bind(fd.get(), address->get(), address->length) != 0 ||
      (type == SOCK_STREAM && ::listen(fd.get(), 64) != 0)) {
    std::fprintf(stderr, "zolsim vhidd: bind %s: %s\n", path.c_str(), std::strerror(errno));
    return {};
  }
  return fd;
}

void stay() {
  while (true)
    ::pause();
}

} // namespace zolsim::vhidd
