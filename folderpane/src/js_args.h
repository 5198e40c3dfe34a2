// Argument readers shared by the window's functions. A wrong type throws the frame's TypeError;
// a number out of range throws the window's RangeError.
#pragma once

#include "addon_frame/call_context.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folderpane {

/// Argument `position` as a pane: a number that is 0 (or -0) or 1; any other number throws
/// RangeError "pane must be 0 or 1, not {}".
addon_frame::Js<std::uint32_t> pane_arg(addon_frame::CallContext& cx, std::size_t position);

/// The elements of `array` (an Array), each a string.
addon_frame::Js<std::vector<std::string>> strings_of(addon_frame::Env env, napi_value array);

/// Property `key` of `object`, a whole number of at least 0 (saturating at 2^64 - 1); otherwise
/// RangeError "{key} must be a whole number, not {number}".
addon_frame::Js<std::uint64_t> index_property(addon_frame::Env env, napi_value object,
                                              const char* key);

} // namespace folderpane
