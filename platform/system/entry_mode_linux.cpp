// Linux cannot change the mode of an O_PATH descriptor with fchmod, and a socket cannot be opened
// for reading at all; chmod through the descriptor's /proc/self/fd name reaches the very inode the
// descriptor holds, never what the entry's name points at by then.
#include "platform/system/entry_mode.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace platform {

UniqueFd open_entry_no_follow(int dirfd, const char* name) {
  return UniqueFd(::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

bool change_mode_if(int fd, EntryKind kind, mode_t mode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return false;
  bool wanted =
      kind == EntryKind::Folder ? S_ISDIR(st.st_mode) : S_ISSOCK(st.st_mode) && st.st_nlink == 1;
  if (!wanted)
    return false;
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  return ::chmod(name.c_str(), mode) == 0;
}

} // namespace platform
