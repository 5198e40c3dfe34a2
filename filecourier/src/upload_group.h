// The rules a group offered for upload must keep before anything is made: the group's limits, the
// POSIX name rules for every part of every path, folders before what they hold, and no two entries
// in one place apart from case or accents. Also the spelling the entries are created under.
#pragma once

#include "entry.h"
#include "failure.h"

#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace filecourier {

inline constexpr std::size_t kMaxUploadPathBytes = 4096; ///< one entry's path
inline constexpr std::size_t kMaxUploadParts = 64;       ///< "/"-separated parts of one path
/// The longest full path a Mac opens.
inline constexpr std::size_t kMaxFullPathBytes = 1023;

/// The group's limits and each entry's rules, in group order; the first broken rule fails with
/// kind `InvalidPath`.
tl::expected<void, Failure> check_entries(std::span<const TransferEntry> entries);

/// Every entry's full path under `destination` within `kMaxFullPathBytes`.
tl::expected<void, Failure> check_full_lengths(std::string_view destination,
                                               std::span<const TransferEntry> entries);

/// The entries with each folder part spelled byte for byte as its folder entry, so that
/// docs/a.txt under the folder entry Docs is made as Docs/a.txt.
std::vector<TransferEntry> rewrite_paths(std::vector<TransferEntry> entries);

} // namespace filecourier
