// The process table: one snapshot of the processes this process can see, with each one's
// executable, read from /proc.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

/// One process of a snapshot.
struct ProcessTableEntry {
  pid_t pid = 0;
  /// The executable's path as the kernel gives it (it may end in " (deleted)"); none when it
  /// cannot be read: a zombie, a kernel thread, another user's process.
  std::optional<std::string> executable_path;
};

/// Every process present while /proc is read, in the kernel's order, each with its executable's
/// path when `with_paths` is true.
std::vector<ProcessTableEntry> process_table_snapshot(bool with_paths);

} // namespace platform
