// The answer of an asynchronous permission check: one boolean for the caller's callback, delivered
// through the JsChannel once the system's completion handler has run.
#pragma once

#include "addon_frame/addon_frame.h"

#include <functional>
#include <memory>

namespace hostkit {

/// What a check gives the system: a completion that passes the answer on (copyable, as the
/// system's handlers are; only its first call delivers).
using PermissionAnswer = std::function<void(bool)>;

/// Reads position 0 as the callback, then starts a short-lived thread that hands `ask` an answer
/// function and ends; the callback gets the answer, alone, in a later turn of the event loop. The
/// callback and the channel handle are held until then (for ever if the system never answers).
addon_frame::Js<napi_value> start_permission_check(addon_frame::CallContext& cx,
                                                   void (*ask)(PermissionAnswer answer));

} // namespace hostkit
