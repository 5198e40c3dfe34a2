#include "macos/file_times.h"

namespace filecourier {

std::optional<double> modified_millis(const platform::FileStatus& status) {
  if (status.modified_seconds < 0)
    return std::nullopt;
  // In a double from the start: a file system may keep times whose milliseconds no 64-bit
  // integer holds.
  return static_cast<double>(status.modified_seconds) * 1000.0 +
         static_cast<double>(status.modified_nanoseconds / 1000000);
}

} // namespace filecourier
