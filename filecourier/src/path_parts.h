// The parts of a path as the engine reads them: its last component, its parent folder, a name
// joined to a folder, and its "/"-separated parts. A path ending in ".." has no last component; "/"
// has neither part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filecourier {

/// The last component, or none for "/", "" and a path ending in "..".
std::optional<std::string_view> last_component(std::string_view path);

/// The path less its last component and the separators before it; none for "/" and "". The
/// parent of a one-component relative path is "".
std::optional<std::string_view> parent_of(std::string_view path);

/// `folder` followed by "/" (unless it already ends with one) and `name`.
std::string join_path(std::string_view folder, std::string_view name);

/// The "/"-separated parts of a path, empty ones included.
std::vector<std::string_view> path_parts(std::string_view path);

} // namespace filecourier
