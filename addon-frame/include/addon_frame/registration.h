// Registration of an add-on's functions, and functions made later with native state.
//
// An add-on function is `Js<napi_value> body(CallContext&)`: it returns its result, or `pending`
// when it leaves an exception pending (for example by `return cx.throw_error("not running");`).
// `return cx.undefined();` is the ordinary "no result".
//
//   static Js<napi_value> start(addon_frame::CallContext& cx) { ... }
//   static constexpr addon_frame::FunctionSpec functions[] = {{"start", start}, {"stop", stop}};
//   ZOL_ADDON_MODULE(functions)
#pragma once

#include "addon_frame/call_context.h"

#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace addon_frame {

/// The body of an add-on function.
using FunctionBody = Js<napi_value> (*)(CallContext&);

/// One function of an add-on's exports: its JavaScript name and its body.
struct FunctionSpec {
  const char* name;
  FunctionBody body;
};

/// The body of `napi_register_module_v1`: binds Node-API (first call in the process), then
/// creates and sets each function in order. If creating one leaves an exception pending, or
/// setting it fails, the rest are skipped and `exports` is returned with the exception pending.
napi_value register_module(napi_env env, napi_value exports,
                           std::span<const FunctionSpec> functions);

/// State behind a function made by `make_function`; freed when the function is collected.
class FunctionState {
public:
  virtual ~FunctionState() = default;
  virtual Js<napi_value> call(CallContext& cx) = 0;
};

/// Creates a function named `name` that runs `state` (freed by a finaliser with the function).
Js<napi_value> make_function(Env env, const char* name, std::unique_ptr<FunctionState> state);

/// Creates a function named `name` whose body is the callable `body(CallContext&)`, which may
/// own native state (moved in, freed when the function is collected).
template <class F>
requires std::is_invocable_r_v<Js<napi_value>, F&, CallContext&> Js<napi_value>
make_function(Env env, const char* name, F body) {
  struct State final : FunctionState {
    explicit State(F f) : body(std::move(f)) {}
    Js<napi_value> call(CallContext& cx) override { return body(cx); }
    F body;
  };
  return make_function(env, name, std::make_unique<State>(std::move(body)));
}

} // namespace addon_frame

/// Exports `napi_register_module_v1` setting the functions of the array `functions`, in order.
#define ZOL_ADDON_MODULE(functions)                                                                \
  extern "C" __attribute__((visibility("default"))) napi_value napi_register_module_v1(            \
      napi_env env, napi_value exports) {                                                          \
    return ::addon_frame::register_module(env, exports, std::span(functions));                     \
  }

/// Exports `napi_register_module_v1` that binds Node-API and sets nothing.
#define ZOL_ADDON_MODULE_EMPTY()                                                                   \
  extern "C" __attribute__((visibility("default"))) napi_value napi_register_module_v1(            \
      napi_env env, napi_value exports) {                                                          \
    return ::addon_frame::register_module(env, exports, {});                                       \
  }
