#include "platform/system/unix_address.h"

#include <cstddef>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kPathOffset = offsetof(sockaddr_un, sun_path);
constexpr std::size_t kPathRoom = sizeof(sockaddr_un::sun_path);
} // namespace

std::optional<UnixAddress> unix_address(std::string_view path) {
  if (path.empty() || path.size() >= kPathRoom || path.find('\0') != std::string_view::npos)
    return std::nullopt;
  UnixAddress out;
  out.address.sun_family = AF_UNIX;
  std::memcpy(out.address.sun_path, path.data(), path.size());
  out.length = static_cast<socklen_t>(kPathOffset + path.size() + 1);
  return out;
}

std::optional<UnixAddress> abstract_unix_address(std::string_view name) {
  if (name.size() + 1 > kPathRoom)
    return std::nullopt;
  UnixAddress out;
  out.address.sun_family = AF_UNIX;
  std::memcpy(out.address.sun_path + 1, name.data(), name.size());
  out.length = static_cast<socklen_t>(kPathOffset + 1 + name.size());
  return out;
}

} // namespace platform
