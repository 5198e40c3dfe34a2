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

/// The elements of `array` (an Array) in order, each made by `element_of(env, element)` (a
/// `Js<T>`); `pending` as soon as reading or making one throws.
template <class T, class F>
addon_frame::Js<std::vector<T>> elements_of(addon_frame::Env env, napi_value array, F element_of) {
  std::vector<T> out;
  std::uint32_t length = env.array_length(array);
  // No reserve by `length`: a sparse Array may claim 2^32 - 1 elements it does not hold.
  for (std::uint32_t i = 0; i < length; ++i) {
    ZOL_JS_TRY(element, env.get_element(array, i));
    ZOL_JS_TRY(value, element_of(env, *element));
    out.push_back(std::move(*value));
  }
  return out;
}

/// The elements of `array` (an Array), each a string.
addon_frame::Js<std::vector<std::string>> strings_of(addon_frame::Env env, napi_value array);

/// Property `key` of `object`, a whole number of at least 0 (saturating at 2^64 - 1); otherwise
/// RangeError "{key} must be a whole number, not {number}".
addon_frame::Js<std::uint64_t> index_property(addon_frame::Env env, napi_value object,
                                              const char* key);

} // namespace folderpane
