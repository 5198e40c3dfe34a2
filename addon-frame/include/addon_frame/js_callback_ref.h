// JsCallbackRef: a reference (count 1) to a JavaScript function, taken on the JavaScript thread.
// It may be moved to and dropped on any thread but is read only on the JavaScript thread of the
// environment that took it; dropped elsewhere, it is released later on that thread through the
// ReleaseQueue. Share one with std::shared_ptr<JsCallbackRef> where several holders need it.
#pragma once

#include "addon_frame/addon_env_data.h"

#include <initializer_list>
#include <memory>
#include <span>

namespace addon_frame {

class JsCallbackRef {
public:
  JsCallbackRef() = default;
  /// Takes a reference to `function` (JavaScript thread only). Reading the value as a function
  /// is the caller's part (`cx.arg_function(i)`).
  static JsCallbackRef take(Env env, napi_value function);

  JsCallbackRef(JsCallbackRef&& other) noexcept;
  JsCallbackRef& operator=(JsCallbackRef&& other) noexcept;
  JsCallbackRef(const JsCallbackRef&) = delete;
  JsCallbackRef& operator=(const JsCallbackRef&) = delete;
  ~JsCallbackRef();

  /// The function (JavaScript thread of its environment only: elsewhere, or on an empty
  /// reference, a fatal fault).
  napi_value value(Env env) const;
  /// Calls the function with `this` undefined; a throw leaves the exception pending.
  Js<napi_value> call(Env env, std::span<const napi_value> args) const;
  Js<napi_value> call(Env env, std::initializer_list<napi_value> args) const {
    return call(env, std::span<const napi_value>(args.begin(), args.size()));
  }

  /// Releases the reference now (or through the ReleaseQueue when off its JavaScript thread).
  void reset();
  explicit operator bool() const { return ref_ != nullptr; }

private:
  std::shared_ptr<EnvCore> core_;
  napi_ref ref_ = nullptr;
};

} // namespace addon_frame
