// The application bundle that the requester relaunches: it lies in the MacOS folder of the
// bundle's Contents folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace patchporter {

/// `zeroth_argument` with its last three path components removed, taken textually; none when it
/// has too few components to leave a path.
std::optional<std::string> application_bundle_path(std::string_view zeroth_argument);

} // namespace patchporter
