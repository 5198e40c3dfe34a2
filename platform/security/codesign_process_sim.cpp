// Whether a running process carries the developer identity: its executable, pinned through the
// process's /proc directory, must be one of the signed executables (by device and inode).
#include "platform/security/codesign.h"

#include "codesign_entries.h"
#include "platform/system/unique_fd.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace platform::security {

namespace {
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

bool process_signed_by(pid_t pid, uid_t uid, std::string_view team) {
  if (pid <= 0)
    return false;
  std::string proc = "/proc/" + std::to_string(pid);
  UniqueFd dir(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir && pinned_process_signed_by(dir.get(), uid, team);
}

bool pinned_process_signed_by(int proc_dir, uid_t uid, std::string_view team) {
  struct stat owner {};
  if (::fstat(proc_dir, &owner) != 0 || owner.st_uid != uid)
    return false;
  // "exe" resolves to the file the process runs, even one removed or renamed since.
  struct stat exe {};
  if (::fstatat(proc_dir, "exe", &exe, 0) != 0)
    return false;
  bool signed_by = any_codesign_entry([&](const CodesignEntry& e) {
    if (e.kind != "exe" || e.team != team || e.subject.empty() || e.subject.front() != '/')
      return false;
    struct stat listed {};
    return ::stat(e.subject.c_str(), &listed) == 0 && same_file(listed, exe);
  });
  if (!signed_by)
    return false;
  // The pinned directory answers ESRCH once the process is gone, so a pid reused during the check
  // cannot pass for the one that was checked.
  struct stat again {};
  return ::fstatat(proc_dir, "exe", &again, 0) == 0 && same_file(again, exe);
}

} // namespace platform::security
