// A process pinned by a pidfd: the kernel's handle on one process, which never comes to name
// another. While the process has not been collected, its process id is its own.
#pragma once

namespace platform {

/// The socket options that ask for the sender's pidfd with each datagram (SO_PASSPIDFD) and for
/// the pidfd of a stream's peer (SO_PEERPIDFD), and the control message that carries the former
/// (SCM_PIDFD), as the kernel numbers them: the C library's headers here predate them.
inline constexpr int kSoPassPidfd = 76;
inline constexpr int kSoPeerPidfd = 77;
inline constexpr int kScmPidfd = 0x04;

/// Whether the process that `pidfd` refers to is still there (not yet collected by its parent).
bool pidfd_process_present(int pidfd);

} // namespace platform
