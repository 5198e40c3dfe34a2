#include "macos/items_js.h"

#include "js_args.h"
#include "macos/rename.h"
#include "macos/trash.h"

namespace filecourier {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

// Resolves with undefined when every item was moved; else rejects with the failure's Error and
// `moved`, the number of items moved before the failing one.
void settle_delete(const addon_frame::JsChannel& channel, addon_frame::PromiseSettler settler,
                   TrashOutcome outcome) {
  settle_if_running(
      std::move(settler), channel, [outcome = std::move(outcome)](Env env) -> Js<napi_value> {
        if (!outcome.failure)
          return env.undefined();
        Js<napi_value> error = failure_error(env, *outcome.failure);
        if (!error || !env.set(*error, "moved", env.number(static_cast<double>(outcome.moved))))
          return pending;
        return env.throw_value(*error);
      });
}

} // namespace

Js<napi_value> rename_item_js(CallContext& cx) {
  ZOL_JS_TRY(handle, handle_arg(cx, 0));
  ZOL_JS_TRY(new_name, cx.arg_string(1));
  return send_promise_request(
      cx, [&](addon_frame::PromiseSettler settler, addon_frame::JsChannel channel) {
        return RenameItem{std::move(*handle), std::move(*new_name), std::move(settler),
                          std::move(channel)};
      });
}

Js<napi_value> delete_items_js(CallContext& cx) {
  ZOL_JS_TRY(handles, handles_arg(cx, 0));
  return send_promise_request(
      cx, [&](addon_frame::PromiseSettler settler, addon_frame::JsChannel channel) {
        return DeleteItems{std::move(*handles), std::move(settler), std::move(channel)};
      });
}

void handle_rename_item(WorkerState&, RenameItem&& request) {
  settle(request.channel, std::move(request.settler),
         rename_item(request.handle, request.new_name));
}

void handle_delete_items(WorkerState&, DeleteItems&& request) {
  settle_delete(request.channel, std::move(request.settler), move_to_trash(request.handles));
}

} // namespace filecourier
