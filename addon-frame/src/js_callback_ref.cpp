// References to JavaScript functions, released on their own JavaScript thread.
#include "addon_frame/js_callback_ref.h"

#include "env_core.h"

#include <utility>

namespace addon_frame {

JsCallbackRef JsCallbackRef::take(Env env, napi_value function) {
  JsCallbackRef taken;
  taken.core_ = AddonEnvData::of(env).core();
  ZOL_NAPI(napi_create_reference, env.raw(), function, 1, &taken.ref_);
  return taken;
}

JsCallbackRef::JsCallbackRef(JsCallbackRef&& other) noexcept
    : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, nullptr)) {}

JsCallbackRef& JsCallbackRef::operator=(JsCallbackRef&& other) noexcept {
  if (this != &other) {
    reset();
    core_ = std::move(other.core_);
    ref_ = std::exchange(other.ref_, nullptr);
  }
  return *this;
}

JsCallbackRef::~JsCallbackRef() { reset(); }

void JsCallbackRef::reset() {
  napi_ref ref = std::exchange(ref_, nullptr);
  std::shared_ptr<EnvCore> core = std::move(core_);
  if (ref == nullptr)
    return;
  if (core->on_js_thread()) {
    ZOL_NAPI(napi_delete_reference, core->env(), ref);
    return;
  }
  // Elsewhere, or after the environment went (then Node has freed it, and the step is dropped).
  core->queue_release(
      make_closure([ref](Env env) { ZOL_NAPI(napi_delete_reference, env.raw(), ref); }));
}

napi_value JsCallbackRef::value(Env env) const {
  if (!core_ || !core_->on_js_thread())
    fault("JsCallbackRef read off the JavaScript thread of its environment");
  napi_value function = nullptr;
  ZOL_NAPI(napi_get_reference_value, env.raw(), ref_, &function);
  if (function == nullptr)
    fault("JsCallbackRef read after its function was collected");
  return function;
}

Js<napi_value> JsCallbackRef::call(Env env, std::span<const napi_value> args) const {
  return env.call(value(env), args);
}

} // namespace addon_frame
