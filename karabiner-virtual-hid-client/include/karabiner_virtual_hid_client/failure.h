// The failure that every operation of the driver client returns as a value: a description for the
// caller to show, and the system's error number where one caused it.
#pragma once

#include <string>

namespace karabiner_virtual_hid_client {

struct Failure {
  /// What went wrong, for a person ("not found", "connect: No such file or directory", ...).
  std::string description;
  /// The errno value behind the failure, or 0 when none did.
  int error = 0;
};

} // namespace karabiner_virtual_hid_client
