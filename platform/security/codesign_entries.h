// The simulated code-signing authority's list (see platform/security/codesign.h).
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>

namespace platform::security {

struct CodesignEntry {
  std::string kind;    ///< "exe" or "pkg"
  std::string team;    ///< the developer identity
  std::string subject; ///< the absolute path, or the hex SHA-256 digest
};

/// Calls `visit` for each entry of sim/codesign, read afresh, until it answers true; answers
/// whether one did. No simulation root or no list means no entry.
bool any_codesign_entry(const std::function<bool(const CodesignEntry&)>& visit);

} // namespace platform::security
