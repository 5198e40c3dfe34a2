#include "macos/group_js.h"

#include "addon_frame/js_array.h"
#include "entry_js.h"
#include "js_args.h"
#include "macos/walk.h"

namespace filecourier {

using addon_frame::array_of;
using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

Js<napi_value> skipped_to_js(Env env, const Skipped& skipped) {
  napi_value object = env.object();
  if (!env.set(object, "path", env.string(skipped.path)) ||
      !env.set(object, "reason", env.string(skipped.reason)))
    return pending;
  return object;
}

Js<napi_value> handle_to_js(Env env, const Handle& handle) { return env.buffer(handle); }

void emit_group_built(const addon_frame::JsChannel& channel, const SharedCallback& on_built,
                      GroupBuilder group) {
  if (stopped())
    return;
  channel.queue([on_built, group = std::move(group)](Env env) {
    Js<napi_value> entries = array_of(env, group.entries, entry_to_js);
    if (!entries)
      return; // the pending exception is the frame's to report
    Js<napi_value> handles = array_of(env, group.handles, handle_to_js);
    if (!handles)
      return;
    Js<napi_value> skipped = array_of(env, group.skipped, skipped_to_js);
    if (!skipped)
      return;
    (void)on_built->call(env, {*entries, *handles, *skipped});
  });
}

void emit_build_error(const addon_frame::JsChannel& channel, const SharedCallback& on_error,
                      Failure failure) {
  if (stopped())
    return;
  channel.queue([on_error, failure = std::move(failure)](Env env) {
    (void)on_error->call(env, {env.string(as_str(failure.kind)), env.string(failure.message)});
  });
}

} // namespace

Js<napi_value> build_transfer_group_js(CallContext& cx) {
  ZOL_JS_TRY(id, id_arg(cx, 0, "build_id"));
  ZOL_JS_TRY(handles, handles_arg(cx, 1));
  ZOL_JS_TRY(mode, cx.arg_string(2));
  ZOL_JS_TRY(on_built, callback_arg(cx, 3));
  ZOL_JS_TRY(on_error, callback_arg(cx, 4));
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);

  return send_cancellable(cx, CancelKey{CancelKey::Kind::Group, *id}, [&](SharedFlag cancel) {
    return BuildTransferGroup{*id,
                              std::move(*handles),
                              NameRules{.windows = *mode != "posix"},
                              std::move(*on_built),
                              std::move(*on_error),
                              std::move(channel),
                              std::move(cancel)};
  });
}

void handle_build_transfer_group(WorkerState& state, BuildTransferGroup&& request) {
  tl::expected<GroupBuilder, Failure> group =
      build_group(request.handles, request.rules, *request.cancel);
  if (group)
    emit_group_built(request.channel, request.on_built, std::move(*group));
  else
    emit_build_error(request.channel, request.on_error, std::move(group.error()));
  forget_cancel(*state.cancels, CancelKey{CancelKey::Kind::Group, request.build_id},
                request.cancel);
}

} // namespace filecourier
