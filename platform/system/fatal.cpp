// Writes with write(2) rather than stdio: the fault may have been found while a stdio lock is held,
// or on a thread that stdio must not wait for.
#include "platform/system/fatal.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}
} // namespace

void fatal(std::string_view description) {
  write_all(STDERR_FILENO, description);
  write_all(STDERR_FILENO, "\n");
  std::abort();
}

} // namespace platform
