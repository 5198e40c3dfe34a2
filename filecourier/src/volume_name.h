// The name under which a volume's root folder enters a transfer group. A root has no last
// component of its own, so it is named after what the Finder calls it, cleaned of what no file
// name can hold and checked with the Windows rules, which are the stricter ones, in every mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filecourier {

/// The top name made from a volume's Finder name; none when nothing usable is left.
std::optional<std::string> volume_top_name(std::string_view finder_name);

} // namespace filecourier
