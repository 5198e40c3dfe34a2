// napi_register_module_v1's body: bind Node-API, then create and set each function in order,
// stopping at the first that cannot be created or set.
#include "addon_frame/registration.h"

namespace addon_frame {

namespace {

napi_value invoke_spec(napi_env env, napi_callback_info info) {
  CallContext cx(env, info);
  const auto* spec = static_cast<const FunctionSpec*>(cx.data());
  Js<napi_value> result = spec->body(cx);
  return result ? *result : nullptr;
}

napi_value invoke_state(napi_env env, napi_callback_info info) {
  CallContext cx(env, info);
  Js<napi_value> result = static_cast<FunctionState*>(cx.data())->call(cx);
  return result ? *result : nullptr;
}

void free_state(napi_env, void* data, void*) {
  std::unique_ptr<FunctionState> state(static_cast<FunctionState*>(data));
}

} // namespace

napi_value register_module(napi_env env, napi_value exports,
                           std::span<const FunctionSpec> functions) {
  bind_node_api(env);
  const NodeApi& api = node_api();
  for (const FunctionSpec& spec : functions) {
    napi_value function = nullptr;
    // The spec lives as long as the add-on: the function needs no finaliser.
    if (!check_js(env,
                  api.napi_create_function(env, spec.name, NAPI_AUTO_LENGTH, invoke_spec,
                                           const_cast<FunctionSpec*>(&spec), &function),
                  "napi_create_function"))
      break;
    if (api.napi_set_named_property(env, exports, spec.name, function) != napi_ok) break;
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
