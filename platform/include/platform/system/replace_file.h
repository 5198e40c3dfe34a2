// Replacing a file whole: the new contents are written to a fresh file beside it and renamed over
// it, so that a reader sees the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

/// Puts `contents` at `path` (a file of mode `mode`), flushed to disk before the rename. False,
/// with the file as it was, when any step fails.
bool replace_file(const std::string& path, std::string_view contents, mode_t mode = 0600);

} // namespace platform
