// Code-signing identity: whether a running process or a package carries the application's
// developer identity. The simulated Mac lists signed executables and packages in
// `$ZOL_SIM_ROOT/sim/codesign`, one entry a line, read afresh at every check:
//
//   exe TEAM /absolute/path     an executable, matched by the device and inode of the file
//   pkg TEAM SHA256HEX          a package, matched by the SHA-256 digest of its content
#pragma once

#include <string_view>
#include <sys/types.h>

namespace platform::security {

/// The application's developer identity.
inline constexpr std::string_view kTeamIdentifier = "K2QW9ZV4RB";

/// Whether the process `pid`, which the kernel reports as running with user id `uid`, runs an
/// executable signed by `team`. The process is pinned through its /proc directory, so a pid that
/// is reused while the check runs fails it. Any doubt answers false.
bool process_signed_by(pid_t pid, uid_t uid, std::string_view team);

/// `process_signed_by` for a process already pinned: `proc_dir` is its /proc directory, open.
/// A process that has ended since it was pinned fails the check.
bool pinned_process_signed_by(int proc_dir, uid_t uid, std::string_view team);

/// Whether the regular file open at `fd` is a package signed by `team`. Reads the whole file
/// through `fd` from offset 0.
bool package_signed_by(int fd, std::string_view team);

} // namespace platform::security
