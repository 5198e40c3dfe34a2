// The transfer group builder: a selection of handles becomes the entries a peer will receive, one
// handle per entry to read it later, and what was left out with the reason for each. The walk goes
// through open folder descriptors and never follows a link, even when a folder or one above it is
// swapped for a link while it runs: each folder is opened without following a link and compared
// with what was examined before it is read.
#pragma once

#include "entry.h"
#include "failure.h"
#include "macos/handle.h"

#include <atomic>
#include <span>
#include <tl/expected.hpp>

namespace filecourier {

inline constexpr std::size_t kMaxRelativePathBytes = 4096;
inline constexpr int kMaxDepth = 64; ///< the selected item is depth 1

/// Walks every selected item to its leaves under `rules`: the group with what was left out, or
/// the failure that ends the whole build (cancelled, a limit of the group, or nothing usable).
tl::expected<GroupBuilder, Failure> build_group(std::span<const Handle> selection, NameRules rules,
                                                const std::atomic<bool>& cancel);

} // namespace filecourier
