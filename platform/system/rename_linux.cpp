#include "platform/system/rename.h"

#include "platform/system/path_below.h"
#include "platform/system/sim_state.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <stdio.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// The absolute path of `name` relative to `folder`, as far as it can be told; empty otherwise.
std::string absolute_path(int folder, const char* name) {
  if (name[0] == '/')
    return name;
  std::array<char, PATH_MAX> buffer{};
  if (folder == AT_FDCWD) {
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
      return {};
    return std::string(buffer.data()) + "/" + name;
  }
  std::string link = "/proc/self/fd/" + std::to_string(folder);
  ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0)
    return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n)) + "/" + name;
}

// Whether the simulated Mac says the item's volume cannot rename with flags.
bool simulated_unsupported(int folder, const char* name) {
  nlohmann::json state = sim::read_state();
  auto folders = state.find("renameUnsupported");
  if (folders == state.end() || !folders->is_array())
    return false;
  std::string path = absolute_path(folder, name);
  for (const nlohmann::json& listed : *folders)
    if (listed.is_string() && path_at_or_below(listed.get<std::string>(), path))
      return true;
  return false;
}

} // namespace

tl::expected<void, int> renameatx_np(int fromfd, const char* from, int tofd, const char* to,
                                     unsigned flags) {
  unsigned linux_flags = 0;
  if ((flags & kRenameExcl) != 0)
    linux_flags |= RENAME_NOREPLACE;
  if ((flags & kRenameSwap) != 0)
    linux_flags |= RENAME_EXCHANGE;
  if (linux_flags != 0 && simulated_unsupported(fromfd, from))
    return tl::unexpected(ENOTSUP);
  if (::renameat2(fromfd, from, tofd, to, linux_flags) == 0)
    return {};
  int error = errno;
  if (linux_flags != 0 && (error == EINVAL || error == ENOSYS))
    return tl::unexpected(ENOTSUP);
  return tl::unexpected(error);
}

} // namespace platform
