// Writes with write(2) rather than stdio: the fault may have been found while a stdio lock is held,
// or on a thread that stdio must not wait for.
#include "platform/system/fatal.h"

#include "platform/system/fd_io.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {

void fatal(std::string_view description) {
  write_all(STDERR_FILENO, description);
  write_all(STDERR_FILENO, "\n");
  std::abort();
}

} // namespace platform
