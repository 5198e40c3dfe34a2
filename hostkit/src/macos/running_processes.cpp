// The running processes, for fetchRunningProcesses' work step on the host's worker pool.
#include "macos/running_processes.h"

#include "platform/system/process_table.h"

#include <unistd.h>

namespace hostkit {

std::vector<ProcessInfo> running_processes() {
  std::vector<platform::ProcessTableEntry> snapshot =
      platform::process_table_snapshot(/*with_paths=*/true);
  std::vector<ProcessInfo> processes;
  processes.reserve(snapshot.size());
  for (platform::ProcessTableEntry& entry : snapshot) {
    ProcessInfo process{.id = std::uint32_t(entry.pid),
                        .session_id = std::nullopt,
                        .image_path = std::move(entry.executable_path)};
    // A process that has gone since the snapshot, or is out of reach, has no session.
    if (pid_t session = ::getsid(entry.pid); session >= 0)
      process.session_id = session;
    processes.push_back(std::move(process));
  }
  return processes;
}

} // namespace hostkit
