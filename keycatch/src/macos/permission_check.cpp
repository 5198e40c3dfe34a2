#include "permission_check.h"

#include "permission_probe.h"

#include <thread>

namespace keycatch {

namespace {

using addon_frame::Env;
using addon_frame::JsCallbackRef;
using addon_frame::JsChannel;

void deliver_permission_result(Env env, JsCallbackRef on_result, bool allowed) {
  // A throw stays pending for the host.
  (void)on_result.call(env, {env.boolean(allowed)});
  on_result.reset();
}

} // namespace

addon_frame::Js<napi_value> check_permission(addon_frame::CallContext& cx) {
  ZOL_JS_TRY(on_result, cx.arg_function(0));
  JsCallbackRef result_function = JsCallbackRef::take(cx, *on_result);
  JsChannel channel = JsChannel::acquire(cx, addon_frame::ExceptionPolicy::leave_pending);
  std::thread([result_function = std::move(result_function),
               channel = std::move(channel)]() mutable {
    bool allowed = permission_probe();
    channel.queue([result_function = std::move(result_function), allowed](Env env) mutable {
      deliver_permission_result(env, std::move(result_function), allowed);
    });
  }).detach();
  return cx.undefined();
}

} // namespace keycatch
