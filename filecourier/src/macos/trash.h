// Moving listed items to the Trash, one after another, stopping at the first that cannot be
// moved; what was moved before it stays in the Trash. The Foundation call's errors become kinds
// by their domain and code.
#pragma once

#include "failure.h"
#include "macos/handle.h"
#include "platform/foundation/trash.h"

#include <cstddef>
#include <optional>
#include <span>

namespace filecourier {

/// How many items went to the Trash, and the failure of the one that did not (none when all did).
struct TrashOutcome {
  std::size_t moved = 0;
  std::optional<Failure> failure;
};

/// Moves the items of `handles` to the Trash in order.
TrashOutcome move_to_trash(std::span<const Handle> handles);

/// The failure that an NSError of `trashItemAtURL:` becomes (without the path in front).
Failure trash_failure(const platform::foundation::NSError& error);

} // namespace filecourier
