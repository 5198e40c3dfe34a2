// Quartz event services: posting a mouse event into the window server's event stream.
#pragma once

#include "platform/quartz/display.h"

#include <cstdint>
#include <initializer_list>

namespace platform::quartz {

using CGError = std::int32_t;
using CGButtonCount = std::uint32_t;

inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorIllegalArgument = 1001;

/// Posts one mouse event: the pointer moves to `position` (global coordinates) when
/// `update_position` is true, and the first `button_count` buttons take the states of
/// `button_down`, the primary button first. A count that does not match the states, or that is 0
/// or above 32, gives kCGErrorIllegalArgument and posts nothing.
CGError CGPostMouseEvent(CGPoint position, bool update_position, CGButtonCount button_count,
                         std::initializer_list<bool> button_down);

} // namespace platform::quartz
