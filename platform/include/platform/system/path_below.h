// Whether one absolute path lies at or below another, component by component, as the simulated
// Mac's lists of folders ("fileSystemTypes", "renameUnsupported") are matched against a path.
#pragma once

#include <string_view>

namespace platform {

/// True when `path` is `folder` or lies below it ("/a/bc" is not below "/a/b"); trailing
/// separators of `folder` do not count. A `folder` that is not absolute holds nothing.
bool path_at_or_below(std::string_view folder, std::string_view path);

} // namespace platform
