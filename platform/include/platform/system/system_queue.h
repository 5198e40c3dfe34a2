// The system's own queues, on which a framework calls the completion handlers that it was given:
// never the caller's thread, never before the call that took the handler has returned.
#pragma once

#include <functional>

namespace platform {

/// Runs `block` once, later, on a thread of the system's (not the caller's); returns at once.
void dispatch_to_system_queue(std::function<void()> block);

/// Keeps `block` uncalled until the process ends: a request that the system never answers holds on
/// to its handler, and to whatever the handler owns, as a real one does.
void keep_unanswered(std::function<void()> block);

} // namespace platform
