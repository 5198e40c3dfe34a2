// PromiseSettler: the settling side of a promise that a function returns. It may be moved to any
// thread. It is settled by queueing a settle step through the environment's JsChannel: the step
// runs on the JavaScript thread; the value it returns resolves the promise, a throw (a `pending`
// result) rejects it with the thrown value. One dropped unsettled rejects its promise, through the
// ReleaseQueue, with an `Error` "the promise was dropped without being settled".
#pragma once

#include "addon_frame/addon_env_data.h"

#include <memory>
#include <utility>

namespace addon_frame {

/// The message of the rejection of a promise whose settler was dropped unsettled.
inline constexpr std::string_view dropped_settler_message =
    "the promise was dropped without being settled";

class PromiseSettler {
public:
  PromiseSettler() = default;
  /// Creates a promise (JavaScript thread only); `*promise` receives it, to return to JavaScript.
  static PromiseSettler create(Env env, napi_value* promise);

  PromiseSettler(PromiseSettler&& other) noexcept;
  PromiseSettler& operator=(PromiseSettler&& other) noexcept;
  PromiseSettler(const PromiseSettler&) = delete;
  PromiseSettler& operator=(const PromiseSettler&) = delete;
  ~PromiseSettler();

  /// A settle step: `Js<napi_value> step(Env)`, run on the JavaScript thread.
  /// Queues it from any thread and consumes the settler. If the channel is closing, the step and
  /// the settler are dropped.
  template <class Step> void settle(Step step) && {
    auto self = std::move(*this);
    auto core = self.core_;
    queue_settle(core,
                 make_closure([settler = std::move(self), step = std::move(step)](Env env) mutable {
                   std::move(settler).settle_now(env, step(env));
                 }));
  }

  /// Settles now (JavaScript thread only): a value resolves, `pending` rejects with the pending
  /// exception, which is cleared.
  void settle_now(Env env, Js<napi_value> outcome) &&;
  void resolve(Env env, napi_value value) && { std::move(*this).settle_now(env, value); }
  void reject(Env env, napi_value reason) &&;

  /// True while it still holds an unsettled promise.
  explicit operator bool() const { return deferred_ != nullptr; }

private:
  static void queue_settle(const std::shared_ptr<EnvCore>& core, std::unique_ptr<Closure> step);
  std::shared_ptr<EnvCore> core_;
  napi_deferred deferred_ = nullptr;
};

} // namespace addon_frame
