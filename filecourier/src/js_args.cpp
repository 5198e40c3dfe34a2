#include "js_args.h"

#include "addon_frame/js_array.h"
#include "addon_frame/number_text.h"
#include "entry_js.h"

namespace filecourier {

using addon_frame::Js;
using addon_frame::number_text;
using addon_frame::pending;
using addon_frame::whole_number;

Js<std::uint64_t> number_arg(addon_frame::CallContext& cx, std::size_t position,
                             std::string_view name, double maximum) {
  ZOL_JS_TRY(value, cx.arg_number(position));
  if (std::optional<std::uint64_t> whole = whole_number(*value, maximum))
    return *whole;
  return cx.throw_range_error(std::string(name) + " must be a whole number from 0 to " +
                              number_text(maximum) + ", not " + number_text(*value));
}

Js<std::uint32_t> id_arg(addon_frame::CallContext& cx, std::size_t position,
                         std::string_view name) {
  return number_arg(cx, position, name, kMaxId).map([](std::uint64_t v) {
    return static_cast<std::uint32_t>(v);
  });
}

Js<Handle> handle_arg(addon_frame::CallContext& cx, std::size_t position) {
  return cx.arg_buffer(position).map(
      [](std::span<std::uint8_t> bytes) { return Handle(bytes.begin(), bytes.end()); });
}

Js<std::optional<Handle>> handle_or_null_arg(addon_frame::CallContext& cx, std::size_t position) {
  ZOL_JS_TRY(value, cx.arg(position));
  if (cx.type_of(*value) == napi_null)
    return std::nullopt;
  return handle_arg(cx, position);
}

Js<std::vector<TransferEntry>> entries_arg(addon_frame::CallContext& cx, std::size_t position) {
  ZOL_JS_TRY(array, cx.arg_array(position));
  return entries_from_js(cx, *array);
}

Js<std::vector<Handle>> handles_arg(addon_frame::CallContext& cx, std::size_t position) {
  ZOL_JS_TRY(array, cx.arg_array(position));
  return addon_frame::elements_of<Handle>(
      cx, *array, [](addon_frame::Env env, napi_value element) -> Js<Handle> {
        ZOL_JS_TRY(bytes, env.to_buffer(element));
        return Handle(bytes->begin(), bytes->end());
      });
}

Js<SharedCallback> callback_arg(addon_frame::CallContext& cx, std::size_t position) {
  ZOL_JS_TRY(function, cx.arg_function(position));
  return std::make_shared<addon_frame::JsCallbackRef>(
      addon_frame::JsCallbackRef::take(cx, *function));
}

} // namespace filecourier
