#include "platform/system/file_status.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

bool FileStatus::is_directory() const { return (mode & S_IFMT) == S_IFDIR; }

namespace {

FileStatus from_stat(const struct stat& st) {
  static_assert(sizeof(FileStatus::device) >= sizeof(st.st_dev), "st_dev must be kept whole");
  FileStatus out;
  out.mode = st.st_mode;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.modified_seconds = st.st_mtim.tv_sec;
  out.modified_nanoseconds = st.st_mtim.tv_nsec;
  return out;
}

} // namespace

tl::expected<FileStatus, int> file_status_at(int folder, const char* name, bool follow) {
  struct stat st {};
  if (::fstatat(folder, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(errno);
  return from_stat(st);
}

tl::expected<FileStatus, int> file_status(int descriptor) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0)
    return tl::unexpected(errno);
  return from_stat(st);
}

} // namespace platform
