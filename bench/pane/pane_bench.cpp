// The benchmark's references: an Array of strings read through the frame alone (each element and
// its UTF-8 bytes, as setRows reads its rows), and one hop through the environment's channel.
#include "addon_frame/addon_frame.h"

#include <string>
#include <vector>

namespace {

using addon_frame::CallContext;
using addon_frame::Js;

// readStrings(array): reads every element as a string into native storage; gives the count.
Js<napi_value> read_strings(CallContext& cx) {
  ZOL_JS_TRY(array, cx.arg_array(0));
  std::vector<std::string> strings;
  std::uint32_t length = cx.array_length(*array);
  for (std::uint32_t i = 0; i < length; ++i) {
    ZOL_JS_TRY(element, cx.get_element(*array, i));
    ZOL_JS_TRY(text, cx.to_string(*element));
    strings.push_back(std::move(*text));
  }
  return cx.number(static_cast<double>(strings.size()));
}

// hop(callback): calls the callback with no argument in a later turn, through the channel.
Js<napi_value> hop(CallContext& cx) {
  ZOL_JS_TRY(function, cx.arg_function(0));
  auto callback =
      std::make_shared<addon_frame::JsCallbackRef>(addon_frame::JsCallbackRef::take(cx, *function));
  auto channel = addon_frame::JsChannel::acquire(cx);
  (void)channel.queue([callback](addon_frame::Env env) { (void)callback->call(env, {}); });
  return cx.undefined();
}

constexpr addon_frame::FunctionSpec functions[] = {{"readStrings", read_strings}, {"hop", hop}};

} // namespace

ZOL_ADDON_MODULE(functions)
