// Reading the peer's events from the JavaScript array of `injectWindowsInputs`, whole, before
// anything is injected: the first fault ends the call with its exception.
#pragma once

#include "windows_input.h"

#include "addon_frame/env.h"

#include <vector>

namespace inputcaster {

/// Every element of `array` as a `WindowsInput`, in order; `pending` at the first fault (a
/// TypeError of the frame, "unsupported input type", "coordinates out of bounds", or whatever a
/// property getter threw).
addon_frame::Js<std::vector<WindowsInput>> read_windows_inputs(const addon_frame::Env& env,
                                                               napi_value array);

} // namespace inputcaster
