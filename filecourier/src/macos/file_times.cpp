#include "macos/file_times.h"

namespace filecourier {

std::optional<double> modified_millis(const platform::FileStatus& status) {
  if (status.modified_seconds < 0)
    return std::nullopt;
  return static_cast<double>(status.modified_seconds * 1000 +
                             status.modified_nanoseconds / 1000000);
}

} // namespace filecourier
