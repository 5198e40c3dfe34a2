// The type name of the file system that holds a path, as a Mac's `statfs` gives it in
// `f_fstypename` ("apfs", "hfs", "msdos", ...). Linux's statfs gives a magic number instead, so the
// stand-in takes the name from the mount table, or, in the simulated Mac, from the object under
// the key "fileSystemTypes" of sim/state.json (a mount's absolute path to its type name), whose
// longest path that holds the asked path wins.
#pragma once

#include <string>
#include <tl/expected.hpp>

namespace platform {

/// `statfs(path)`'s `f_fstypename`; the errno of the failure otherwise.
tl::expected<std::string, int> file_system_type_name(const std::string& path);

} // namespace platform
