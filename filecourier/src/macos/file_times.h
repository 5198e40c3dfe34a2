// Modification times as the engine hands them to JavaScript.
#pragma once

#include "platform/system/file_status.h"

#include <optional>

namespace filecourier {

/// The status's modification time as whole milliseconds since 1970, or none before 1970.
std::optional<double> modified_millis(const platform::FileStatus& status);

} // namespace filecourier
