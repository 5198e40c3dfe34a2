#include "platform/system/temp_dir.h"

#include "platform/system/paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

std::optional<std::string> user_temp_directory() {
  if (sim_root().empty())
    return std::nullopt;
  std::string path = system_path("/private/var/folders/zz/T");
  // Each level is made in turn; one that exists already is fine.
  for (size_t slash = path.find('/', sim_root().size() + 1);; slash = path.find('/', slash + 1)) {
    std::string level = slash == std::string::npos ? path : path.substr(0, slash);
    if (::mkdir(level.c_str(), slash == std::string::npos ? 0700 : 0755) != 0 && errno != EEXIST)
      return std::nullopt;
    if (slash == std::string::npos)
      break;
  }
  return path;
}

} // namespace platform
