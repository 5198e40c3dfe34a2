// Promise settlers: settled on the JavaScript thread, rejected there if dropped unsettled.
#include "addon_frame/promise_settler.h"

#include "env_core.h"

#include <utility>

namespace addon_frame {

PromiseSettler PromiseSettler::create(Env env, napi_value* promise) {
  PromiseSettler settler;
  settler.core_ = AddonEnvData::of(env).core();
  ZOL_NAPI(napi_create_promise, env.raw(), &settler.deferred_, promise);
  return settler;
}

PromiseSettler::PromiseSettler(PromiseSettler&& other) noexcept
    : core_(std::move(other.core_)), deferred_(std::exchange(other.deferred_, nullptr)) {}

PromiseSettler& PromiseSettler::operator=(PromiseSettler&& other) noexcept {
  if (this != &other) {
    PromiseSettler dropped(std::move(*this));
    core_ = std::move(other.core_);
    deferred_ = std::exchange(other.deferred_, nullptr);
  }
  return *this;
}

PromiseSettler::~PromiseSettler() {
  napi_deferred deferred = std::exchange(deferred_, nullptr);
  if (deferred == nullptr)
    return;
  core_->queue_release(make_closure([deferred](Env env) {
    ZOL_NAPI_LIVE(napi_reject_deferred, env.raw(), deferred, env.error(dropped_settler_message));
  }));
}

void PromiseSettler::queue_settle(const std::shared_ptr<EnvCore>& core,
                                  std::unique_ptr<Closure> step) {
  if (core)
    core->queue_channel(std::move(step), ExceptionPolicy::reject_unhandled);
}

void PromiseSettler::settle_now(Env env, Js<napi_value> outcome) && {
  napi_deferred deferred = std::exchange(deferred_, nullptr);
  core_.reset();
  if (deferred == nullptr)
    return;
  // A step that threw (even one that also gave a value) rejects with what it threw. Settling
  // fails only in an environment being torn down, whose promises nobody can see any more.
  if (!outcome || env.exception_pending())
    ZOL_NAPI_LIVE(napi_reject_deferred, env.raw(), deferred, env.take_exception());
  else
    ZOL_NAPI_LIVE(napi_resolve_deferred, env.raw(), deferred, *outcome);
}

void PromiseSettler::reject(Env env, napi_value reason) && {
  napi_deferred deferred = std::exchange(deferred_, nullptr);
  core_.reset();
  if (deferred != nullptr)
    ZOL_NAPI_LIVE(napi_reject_deferred, env.raw(), deferred, reason);
}

} // namespace addon_frame
