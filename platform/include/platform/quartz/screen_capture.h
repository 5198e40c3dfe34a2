// Screen recording permission (CoreGraphics) and the shareable content query (ScreenCaptureKit).
// The simulated Mac answers from the key `screenCapture` of sim/state.json:
// {"request":BOOL,"preflight":BOOL,"shareableContent":"ok"|"error"|"never"}, each part true or
// "ok" by default, and logs every call.
#pragma once

#include <functional>
#include <optional>

namespace platform::quartz {

/// Asks the user for screen recording permission when the application has none (the system's
/// request shows and the call returns at once); whether the application has it.
bool CGRequestScreenCaptureAccess();

/// Whether the application has screen recording permission, without asking.
bool CGPreflightScreenCaptureAccess();

/// The displays and windows that may be captured (what the application looks at here: how many).
struct SCShareableContent {
  int displays = 0;
  int windows = 0;
};

/// The error of a failed query.
struct NSError {
  long code = 0;
};

/// The completion of `getShareableContentWithCompletionHandler:`: content, or an error.
using ShareableContentHandler =
    std::function<void(std::optional<SCShareableContent>, std::optional<NSError>)>;

/// `SCShareableContent getShareableContentWithCompletionHandler:`: returns at once; the system
/// calls `completion` later, once, on a queue of its own (or never, as a system that does not
/// answer; it then keeps the handler).
void SCShareableContent_get_shareable_content(ShareableContentHandler completion);

} // namespace platform::quartz
