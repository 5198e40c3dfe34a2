#include "platform/system/standard_descriptors.h"

#include "platform/system/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void reopen_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1)
      continue;
    UniqueFd opened(::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY));
    if (opened.get() == fd)
      opened.release(); // it took the free slot itself, which it is to hold
    else if (opened)
      ::dup2(opened.get(), fd);
  }
}

} // namespace platform
