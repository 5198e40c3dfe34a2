#include "platform/system/pidfd.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Signal 0 checks that the process exists and sends nothing; a collected one answers ESRCH.
bool pidfd_process_present(int pidfd) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
}

} // namespace platform
