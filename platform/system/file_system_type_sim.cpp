#include "platform/system/file_system_type.h"

#include "platform/system/path_below.h"
#include "platform/system/sim_state.h"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// The simulated answer: the type of the longest listed mount that holds the path.
std::optional<std::string> simulated_type(const std::string& path) {
  nlohmann::json state = sim::read_state();
  auto types = state.find("fileSystemTypes");
  if (types == state.end() || !types->is_object())
    return std::nullopt;
  std::optional<std::string> best;
  std::size_t best_length = 0;
  for (auto& [mount, type] : types->items())
    if (type.is_string() && path_at_or_below(mount, path) &&
        (!best || mount.size() > best_length)) {
      best = type.get<std::string>();
      best_length = mount.size();
    }
  return best;
}

// The mount table's type for the device that holds the path (/proc/self/mountinfo: the fields
// "major:minor" third, the type first after the " - " separator).
std::optional<std::string> mounted_type(dev_t device) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::string line;
  std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  while (std::getline(mountinfo, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    if (!(fields >> id >> parent >> numbers) || numbers != wanted)
      continue;
    std::size_t separator = line.find(" - ");
    if (separator == std::string::npos)
      continue;
    std::istringstream rest(line.substr(separator + 3));
    std::string type;
    if (rest >> type)
      return type;
  }
  return std::nullopt;
}

} // namespace

tl::expected<std::string, int> file_system_type_name(const std::string& path) {
  struct statfs fs {};
  struct stat st {};
  if (::statfs(path.c_str(), &fs) != 0 || ::stat(path.c_str(), &st) != 0)
    return tl::unexpected(errno);
  if (std::optional<std::string> type = simulated_type(path))
    return *type;
  if (std::optional<std::string> type = mounted_type(st.st_dev))
    return *type;
  return tl::unexpected(ENODEV);
}

} // namespace platform
