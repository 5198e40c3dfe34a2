// Whether the process that a datagram's credentials name is the one that attached them.
//
// The kernel lets a process attach credentials naming another process when it administers that
// process's pid namespace, and any user may make a user and pid namespace of its own: an unsigned
// program could start a signed one in such a namespace and send requests in its name. Only the
// pid namespace of this process is administered by nobody but root, so a process named by
// credentials must live in it.
#pragma once

#include <sys/types.h>

namespace platform::security {

/// Whether the process `pid` (as this process numbers it) shares this process's pid namespace,
/// where no process but one of root's can attach credentials naming another. Any doubt answers
/// false.
bool credentials_name_their_sender(pid_t pid);

} // namespace platform::security
