// The applications installed in "/Applications": its bundle folders, in the file system's order.
#pragma once

#include "shared.h"

#include <string>
#include <vector>

namespace hostkit {

/// The folders of `folder` (symbolic links are not followed) whose names end with ".app"; an empty
/// list when `folder` cannot be read.
std::vector<InstalledPackage> installed_packages(const std::string& folder);

} // namespace hostkit
