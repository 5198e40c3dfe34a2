#include "not_available.h"

#include "addon_frame/promise_settler.h"
#include "deliver.h"
#include "js_args.h"
#include "macos/queue.h"

namespace filecourier {

using addon_frame::CallContext;
using addon_frame::Js;
using addon_frame::pending;

namespace {

// What a function does once its arguments are read.
enum class BeforeStart { Throws, Rejects, DoesNothing };

Js<napi_value> answer(CallContext& cx, BeforeStart before_start) {
  bool running = static_cast<bool>(EngineSlot::running());
  switch (before_start) {
  case BeforeStart::Throws:
    return cx.throw_error(running ? kNotAvailable : "not running");
  case BeforeStart::Rejects: {
    napi_value promise = nullptr;
    reject_plain(addon_frame::PromiseSettler::create(cx, &promise),
                 addon_frame::JsChannel::acquire(cx), running ? kNotAvailable : "not running");
    return promise;
  }
  case BeforeStart::DoesNothing:
    if (running)
      return cx.throw_error(kNotAvailable);
    return cx.undefined();
  }
  return cx.undefined();
}

Js<napi_value> functions_arg(CallContext& cx, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i)
    if (Js<napi_value> f = cx.arg_function(i); !f)
      return pending;
  return cx.undefined();
}

} // namespace

Js<napi_value> rename_item_js(CallContext& cx) {
  if (!handle_arg(cx, 0) || !cx.arg_string(1))
    return pending;
  return answer(cx, BeforeStart::Rejects);
}

Js<napi_value> delete_items_js(CallContext& cx) {
  if (!handles_arg(cx, 0))
    return pending;
  return answer(cx, BeforeStart::Rejects);
}

Js<napi_value> begin_send_js(CallContext& cx) {
  if (!id_arg(cx, 0, "transfer_id") || !entries_arg(cx, 1) || !handles_arg(cx, 2) ||
      !functions_arg(cx, 3, 2))
    return pending;
  return answer(cx, BeforeStart::Throws);
}

Js<napi_value> send_request_js(CallContext& cx) {
  if (!id_arg(cx, 0, "transfer_id") || !id_arg(cx, 1, "request_id") ||
      !id_arg(cx, 2, "file_index") || !number_arg(cx, 3, "offset", kMaxOffset) ||
      !number_arg(cx, 4, "length", kMaxOffset))
    return pending;
  return answer(cx, BeforeStart::Throws);
}

Js<napi_value> send_room_js(CallContext& cx) {
  if (!id_arg(cx, 0, "transfer_id"))
    return pending;
  return answer(cx, BeforeStart::DoesNothing);
}

Js<napi_value> abort_send_js(CallContext& cx) {
  if (!id_arg(cx, 0, "transfer_id"))
    return pending;
  return answer(cx, BeforeStart::DoesNothing);
}

} // namespace filecourier
