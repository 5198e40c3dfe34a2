#include "platform/system/file_status.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

bool FileStatus::is_directory() const { return (mode & S_IFMT) == S_IFDIR; }

tl::expected<FileStatus, int> file_status_at(int folder, const char* name, bool follow) {
  struct stat st {};
  if (::fstatat(folder, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(errno);
  FileStatus out;
  out.mode = st.st_mode;
  out.device = static_cast<std::int32_t>(st.st_dev);
  out.inode = st.st_ino;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.modified_seconds = st.st_mtim.tv_sec;
  out.modified_nanoseconds = st.st_mtim.tv_nsec;
  return out;
}

} // namespace platform
