#include "macos/permission_reply.h"

#include <mutex>
#include <thread>

namespace hostkit {

namespace {

using addon_frame::Env;
using addon_frame::JsCallbackRef;
using addon_frame::JsChannel;

// The callback and its channel handle, shared by the copies of the system's completion handler.
class PendingReply {
public:
  PendingReply(JsCallbackRef callback, JsChannel channel)
      : callback_(std::move(callback)), channel_(std::move(channel)) {}

  void deliver(bool answer) {
    std::unique_lock guard(lock_);
    if (!channel_)
      return;
    JsChannel channel = std::move(channel_);
    JsCallbackRef callback = std::move(callback_);
    guard.unlock();
    channel.queue([callback = std::move(callback), answer](Env env) mutable {
      // A throw stays pending for the host; the reference goes right after the call.
      (void)callback.call(env, {env.boolean(answer)});
      callback.reset();
    });
  }

private:
  std::mutex lock_;
  JsCallbackRef callback_;
  JsChannel channel_;
};

} // namespace

addon_frame::Js<napi_value> start_permission_check(addon_frame::CallContext& cx,
                                                   void (*ask)(PermissionAnswer answer)) {
  ZOL_JS_TRY(function, cx.arg_function(0));
  auto reply = std::make_shared<PendingReply>(
      JsCallbackRef::take(cx, *function),
      JsChannel::acquire(cx, addon_frame::ExceptionPolicy::leave_pending));
  std::thread([reply = std::move(reply), ask]() mutable {
    ask([reply](bool answer) { reply->deliver(answer); });
    // The thread's own copy goes here; the system's completion keeps the reply.
  }).detach();
  return cx.undefined();
}

} // namespace hostkit
