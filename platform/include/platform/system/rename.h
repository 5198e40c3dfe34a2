// `renameatx_np`, the Mac's rename with flags. Linux's `renameat2` does the work: `RENAME_EXCL`
// is its `RENAME_NOREPLACE` and `RENAME_SWAP` its `RENAME_EXCHANGE`. Where a file system cannot
// honour a flag, Linux answers EINVAL (or ENOSYS) and the Mac ENOTSUP; the stand-in answers as the
// Mac does. Linux here has no file system without `RENAME_NOREPLACE`, so in the simulated Mac the
// key "renameUnsupported" of sim/state.json (an array of absolute folder paths) names the folders
// at or below which a rename with flags answers ENOTSUP without trying.
#pragma once

#include <tl/expected.hpp>

namespace platform {

inline constexpr unsigned kRenameSwap = 0x00000002; ///< RENAME_SWAP
inline constexpr unsigned kRenameExcl = 0x00000004; ///< RENAME_EXCL

/// `renameatx_np(fromfd, from, tofd, to, flags)`; the error is the errno value as a Mac sets it
/// (EINTR is left to the caller).
tl::expected<void, int> renameatx_np(int fromfd, const char* from, int tofd, const char* to,
                                     unsigned flags);

} // namespace platform
