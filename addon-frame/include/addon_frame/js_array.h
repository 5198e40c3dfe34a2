// A JavaScript Array made from native values, one element per value, in order.
#pragma once

#include "addon_frame/env.h"

#include <cstdint>

namespace addon_frame {

/// An Array of `items` in order, each element made by `to_js(env, item)` (a `Js<napi_value>`);
/// `pending` as soon as one of them, or setting it, throws.
template <class Items, class ToJs>
Js<napi_value> array_of(Env env, const Items& items, ToJs to_js) {
  napi_value array = env.array(items.size());
  std::uint32_t index = 0;
  for (const auto& item : items) {
    Js<napi_value> value = to_js(env, item);
    if (!value || !env.set_element(array, index++, *value))
      return pending;
  }
  return array;
}

} // namespace addon_frame
