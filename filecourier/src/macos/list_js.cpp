#include "macos/list_js.h"

#include "addon_frame/js_array.h"
#include "js_args.h"
#include "macos/error.h"
#include "macos/list.h"

namespace filecourier {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

Js<napi_value> item_to_js(Env env, const NativeEntry& entry) {
  constexpr std::uint64_t kLargestExact = std::uint64_t{1} << 53;
  napi_value item = env.object();
  napi_value size = entry.size && *entry.size < kLargestExact
                        ? env.number(static_cast<double>(*entry.size))
                        : env.null();
  if (!env.set(item, "handle", env.buffer(entry.handle)) ||
      !env.set(item, "displayName", env.string(entry.display_name)))
    return pending;
  if (entry.name && !env.set(item, "name", env.string(*entry.name)))
    return pending;
  if (!env.set(item, "kind", env.string(entry.kind)) || !env.set(item, "size", size) ||
      !env.set(item, "modified", entry.modified ? env.number(*entry.modified) : env.null()) ||
      !env.set(item, "canEnumerate", env.boolean(entry.can_enumerate)) ||
      !env.set(item, "isCloudPlaceholder", env.boolean(entry.is_cloud_placeholder)))
    return pending;
  return item;
}

// Hands pages and errors of one listing to JavaScript; the worker never waits for them.
class JsListEvents final : public ListEvents {
public:
  JsListEvents(std::uint32_t request_id, SharedCallback on_page, SharedCallback on_error,
               addon_frame::JsChannel channel)
      : request_id_(request_id), on_page_(std::move(on_page)), on_error_(std::move(on_error)),
        channel_(std::move(channel)) {}

  void page(std::vector<NativeEntry> items, bool last) override {
    emit_page(std::move(items), last);
  }
  void error(Failure failure) override {
    emit_error(channel_, on_error_, request_id_, std::move(failure));
  }

private:
  void emit_page(std::vector<NativeEntry> items, bool last) {
    if (stopped())
      return;
    channel_.queue([on_page = on_page_, id = request_id_, items = std::move(items), last](Env env) {
      Js<napi_value> array = addon_frame::array_of(env, items, item_to_js);
      if (!array)
        return; // the pending exception is the frame's to report
      (void)on_page->call(env, {env.number(id), *array, env.boolean(last)});
    });
  }

  std::uint32_t request_id_;
  SharedCallback on_page_;
  SharedCallback on_error_;
  addon_frame::JsChannel channel_;
};

} // namespace

Js<napi_value> list_directory_js(CallContext& cx) {
  ZOL_JS_TRY(id, id_arg(cx, 0, "request_id"));
  ZOL_JS_TRY(handle, handle_or_null_arg(cx, 1));
  ZOL_JS_TRY(on_page, callback_arg(cx, 2));
  ZOL_JS_TRY(on_error, callback_arg(cx, 3));
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);

  return send_cancellable(cx, CancelKey{CancelKey::Kind::List, *id}, [&](SharedFlag cancel) {
    return ListDirectory{*id,
                         std::move(*handle),
                         std::move(*on_page),
                         std::move(*on_error),
                         std::move(channel),
                         std::move(cancel)};
  });
}

Js<napi_value> cancel_list_directory_js(CallContext& cx) {
  return cancel_request_js(cx, CancelKey::Kind::List, "request_id");
}

void handle_list_directory(WorkerState& state, ListDirectory&& request) {
  JsListEvents events(request.request_id, std::move(request.on_page), std::move(request.on_error),
                      std::move(request.channel));
  if (request.handle)
    list_folder(*request.handle, *request.cancel, events);
  else
    list_roots(events);
  forget_cancel(*state.cancels, CancelKey{CancelKey::Kind::List, request.request_id},
                request.cancel);
}

} // namespace filecourier
