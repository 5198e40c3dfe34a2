// Changing the mode of a folder's entry without ever following a symbolic link, for folders that
// other users can write to: the entry is opened once without following links and its mode is
// changed through that descriptor, so an entry swapped after the check is never the one changed.
#pragma once

#include "platform/system/unique_fd.h"

#include <sys/types.h>

namespace platform {

enum class EntryKind { Folder, Socket };

/// Opens the entry `name` of the folder open at `dirfd` (or a path, with `AT_FDCWD`) as a
/// reference only: a symbolic link there is opened as the link itself. The result serves as the
/// folder descriptor of further calls. Invalid on failure.
UniqueFd open_entry_no_follow(int dirfd, const char* name);

/// Sets `mode` on the object open at `fd` when it is a real `kind`: a folder, or a socket with a
/// single name (a second hard link could be a name for someone else's socket). Anything else is
/// left alone. Answers whether the mode was set.
bool change_mode_if(int fd, EntryKind kind, mode_t mode);

} // namespace platform
