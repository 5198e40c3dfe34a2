// The holders of a socket through /proc: every process's "fd" folder, and the "fd" folder of each
// of its threads whose file table is not the process's own (a thread cloned without CLONE_FILES, or
// one that called unshare(CLONE_FILES)). kcmp(KCMP_FILES) tells such a thread at the cost of one
// call; where it cannot tell, the thread's table is read as well.
#include "platform/security/socket_holders.h"
#include "platform/system/unique_dir.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::security {

namespace {

using platform::UniqueDir;

/// A lookup under a pinned /proc directory fails with one of these once its process is gone.
bool process_gone(int error) { return error == ESRCH || error == ENOENT; }

/// Opens the folder `name` under the folder `parent` for listing.
tl::expected<UniqueDir, int> open_listing(int parent, const char* name) {
  UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd)
    return tl::unexpected(errno);
  return platform::directory_stream(std::move(fd));
}

/// Calls `visit` with the name of each entry of `dir` whose name is a decimal number (a process,
/// a thread or a descriptor) until it answers an error, which is returned.
template <typename Visit> tl::expected<void, int> each_numbered_entry(DIR* dir, Visit visit) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry)
      return errno == 0 ? tl::expected<void, int>{} : tl::unexpected(errno);
    std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    if (auto visited = visit(entry->d_name); !visited)
      return visited;
  }
}

/// Whether the file table shown by the "fd" folder under `task` (a /proc/PID or
/// /proc/PID/task/TID directory) holds the descriptor whose link reads `link`. A table that is
/// gone holds nothing.
tl::expected<bool, int> table_holds(int task, std::string_view link) {
  auto fds = open_listing(task, "fd");
  if (!fds)
    return process_gone(fds.error()) ? tl::expected<bool, int>(false) : tl::unexpected(fds.error());
  bool held = false;
  auto listed = each_numbered_entry(fds->get(), [&](const char* fd) -> tl::expected<void, int> {
    if (held)
      return {};
    std::array<char, 64> target; // "socket:[4294967295]" and more
    ssize_t n = ::readlinkat(::dirfd(fds->get()), fd, target.data(), target.size());
    if (n < 0)
      return errno == ENOENT ? tl::expected<void, int>{} : tl::unexpected(errno); // closed since
    held = std::string_view(target.data(), static_cast<size_t>(n)) == link;
    return {};
  });
  if (!listed)
    return tl::unexpected(listed.error());
  return held;
}

/// Whether thread `tid` of process `pid` may have a file table other than the process's.
bool own_file_table(pid_t pid, pid_t tid) {
  return tid != pid && ::syscall(SYS_kcmp, pid, tid, KCMP_FILES, 0, 0) != 0;
}

/// Whether a thread of the process pinned at `proc_dir` with a table of its own holds `link`.
tl::expected<bool, int> thread_tables_hold(pid_t pid, int proc_dir, std::string_view link) {
  auto tasks = open_listing(proc_dir, "task");
  if (!tasks)
    return process_gone(tasks.error()) ? tl::expected<bool, int>(false)
                                       : tl::unexpected(tasks.error());
  bool held = false;
  auto listed = each_numbered_entry(tasks->get(), [&](const char* name) -> tl::expected<void, int> {
    pid_t tid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
    if (held || !own_file_table(pid, tid))
      return {};
    UniqueFd task(::openat(::dirfd(tasks->get()), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!task)
      return process_gone(errno) ? tl::expected<void, int>{} : tl::unexpected(errno);
    auto holds = table_holds(task.get(), link);
    if (!holds)
      return tl::unexpected(holds.error());
    held = *holds;
    return {};
  });
  if (!listed)
    return tl::unexpected(listed.error());
  return held;
}

} // namespace

tl::expected<SocketHolders, int> socket_holders(ino_t inode) {
  const std::string link = "socket:[" + std::to_string(inode) + "]";
  auto processes = open_listing(AT_FDCWD, "/proc");
  if (!processes)
    return tl::unexpected(processes.error());
  SocketHolders found;
  auto listed =
      each_numbered_entry(processes->get(), [&](const char* name) -> tl::expected<void, int> {
        SocketHolder process;
        process.pid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
        process.proc_dir.reset(
            ::openat(::dirfd(processes->get()), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!process.proc_dir)
          return process_gone(errno) ? tl::expected<void, int>{} : tl::unexpected(errno);
        auto holds = table_holds(process.proc_dir.get(), link);
        if (holds && !*holds)
          holds = thread_tables_hold(process.pid, process.proc_dir.get(), link);
        bool refused = !holds && (holds.error() == EACCES || holds.error() == EPERM);
        if (!holds && !refused)
          return tl::unexpected(holds.error());
        if (!refused && !*holds)
          return {};
        struct stat owner {};
        if (::fstat(process.proc_dir.get(), &owner) != 0)
          return tl::unexpected(errno);
        process.uid = owner.st_uid;
        (refused ? found.unreadable : found.holding).push_back(std::move(process));
        return {};
      });
  if (!listed)
    return tl::unexpected(listed.error());
  return found;
}

} // namespace platform::security
