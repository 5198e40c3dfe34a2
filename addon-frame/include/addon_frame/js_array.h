// JavaScript Arrays to and from native values, one element per value, in order.
#pragma once

#include "addon_frame/env.h"

#include <cstdint>
#include <vector>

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

/// The elements of `array` (an Array) in order, each made by `element_of(env, element)` (a
/// `Js<T>`); `pending` as soon as reading or making one throws. The length is read once, so a
/// getter that grows the Array cannot keep the call going, and nothing is reserved by it: a sparse
/// Array may claim 2^32 - 1 elements it does not hold.
template <class T, class ElementOf>
Js<std::vector<T>> elements_of(Env env, napi_value array, ElementOf element_of) {
  std::vector<T> out;
  std::uint32_t length = env.array_length(array);
  for (std::uint32_t i = 0; i < length; ++i) {
    ZOL_JS_TRY(element, env.get_element(array, i));
    ZOL_JS_TRY(value, element_of(env, *element));
    out.push_back(std::move(*value));
  }
  return out;
}

} // namespace addon_frame
