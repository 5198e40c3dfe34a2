// napi_register_module_v1's body: bind Node-API, then create and set each function in order,
// stopping at the first that cannot be created or set. And the boundary of every call.
#include "addon_frame/registration.h"

#include "image_pin.h"

namespace addon_frame {

namespace {

// The boundary of every function call: a body that unwinds returns nothing to JavaScript.
template <class Body> napi_value invoke(napi_env env, napi_callback_info info, Body body) {
  try {
    CallContext cx(env, info);
    Js<napi_value> result = body(cx);
    return result ? *result : nullptr;
  } catch (const JsUnwind&) {
    return nullptr;
  }
}

napi_value invoke_spec(napi_env env, napi_callback_info info) {
  return invoke(env, info, [](CallContext& cx) {
    return static_cast<const FunctionSpec*>(cx.data())->body(cx);
  });
}

napi_value invoke_state(napi_env env, napi_callback_info info) {
  return invoke(env, info,
                [](CallContext& cx) { return static_cast<FunctionState*>(cx.data())->call(cx); });
}

void free_state(napi_env, void* data, void*) {
  std::unique_ptr<FunctionState> state(static_cast<FunctionState*>(data));
}

void set_functions(napi_env env, napi_value exports, std::span<const FunctionSpec> functions) {
  const NodeApi& api = node_api();
  for (const FunctionSpec& spec : functions) {
    napi_value function = nullptr;
    // A FunctionSpec lives as long as the add-on: the function needs no finaliser.
    if (!check_js(env,
                  api.napi_create_function(env, spec.name, NAPI_AUTO_LENGTH, invoke_spec,
                                           const_cast<FunctionSpec*>(&spec), &function),
                  "napi_create_function"))
      return;
    if (api.napi_set_named_property(env, exports, spec.name, function) != napi_ok)
      return;
  }
}

} // namespace

napi_value register_module(napi_env env, napi_value exports,
                           std::span<const FunctionSpec> functions) {
  bind_node_api(env);
  keep_image_loaded();
  try {
    set_functions(env, exports, functions);
  } catch (const JsUnwind&) {
  }
  return exports;
}

Js<napi_value> make_function(Env env, const char* name, std::unique_ptr<FunctionState> state) {
  napi_value function = nullptr;
  if (!ZOL_NAPI_JS(napi_create_function, env.raw(), name, NAPI_AUTO_LENGTH, invoke_state,
                   state.get(), &function))
    return pending;
  ZOL_NAPI(napi_add_finalizer, env.raw(), function, state.get(), free_state, nullptr, nullptr);
  state.release(); // now owned by the finaliser
  return function;
}

} // namespace addon_frame
