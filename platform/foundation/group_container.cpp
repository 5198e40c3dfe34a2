// The group container is a folder in the user's home; only an existing one is answered, so that a
// caller that finds none behaves as on a Mac whose application lacks the group.
#include "platform/foundation/group_container.h"

#include "platform/system/paths.h"

#include <sys/stat.h>

namespace platform::foundation {

std::optional<std::string>
container_url_for_security_application_group(std::string_view identifier) {
  if (identifier.empty() || identifier == "." || identifier == ".." ||
      identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;
  std::string path = home_directory();
  path.append("/Library/Group Containers/").append(identifier);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  return path;
}

} // namespace platform::foundation
