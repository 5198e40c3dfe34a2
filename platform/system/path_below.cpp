#include "platform/system/path_below.h"

namespace platform {

bool path_at_or_below(std::string_view folder, std::string_view path) {
  if (!folder.starts_with('/')) // an empty or relative entry lists no folder
    return false;
  while (folder.size() > 1 && folder.back() == '/')
    folder.remove_suffix(1);
  if (!path.starts_with(folder))
    return false;
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

} // namespace platform
