// The table of Node-API functions, bound at run time from the host process, and the checked way
// to call them. Add-ons never link to libnode; they call `node_api().napi_xxx(...)`, usually
// through ZOL_NAPI (a status the frame does not expect is a fatal fault) or ZOL_NAPI_JS (where a
// callee may throw, so a pending exception is an expected outcome).
#pragma once

#include <node_api.h>

#include "addon_frame/node_api_functions.h"

#include <string_view>

namespace addon_frame {

/// The Node-API version that every add-on needs (the highest group).
inline constexpr unsigned required_node_api_version = 6;

/// One pointer per bound function, named as the function itself.
struct NodeApi {
#define ZOL_NODE_API_MEMBER(name) decltype(&::name) name = nullptr;
  ZOL_NODE_API_ALL(ZOL_NODE_API_MEMBER)
  ZOL_NODE_API_OPTIONAL_8(ZOL_NODE_API_MEMBER)
#undef ZOL_NODE_API_MEMBER
  decltype(&::napi_get_version) napi_get_version = nullptr;
};

/// Binds every function once per process (later calls return at once). On an older host the
/// process ends with "Minimum required N-API version {}, found {}."; without `napi_get_version`
/// with "Failed to find N-API version"; when any other function is missing with "Failed to load
/// N-API symbols". `env` is the one being registered (`napi_get_version` asks it). Called by the
/// registration; add-ons need not call it.
void bind_node_api(napi_env env);

/// The bound table. Valid after the first registration in the process.
const NodeApi& node_api();

/// Ends the process with `description` on standard error (the frame's fatal-fault path).
[[noreturn]] void fault(std::string_view description);

/// Thrown by `check` for napi_pending_exception: the environment can no longer run JavaScript (a
/// Worker being terminated, the process exiting) or an exception is pending that the caller went
/// past. It unwinds the native code to the frame's boundary (the registered function, the queued
/// closure, the settle step), which returns to the host; add-on code never catches it, and holds
/// what it owns in RAII types, as everywhere.
struct JsUnwind {};

/// Unless `status` is napi_ok: unwinds with JsUnwind on napi_pending_exception, and otherwise ends
/// the process; `call` names the function in the description.
void check(napi_status status, const char* call);

/// For calls that may run JavaScript (getters, setters, function calls): true on napi_ok, false
/// when the call failed with a JavaScript exception now pending in `env` (or with
/// napi_pending_exception because the environment can no longer run JavaScript); any other
/// failure is a fatal fault.
bool check_js(napi_env env, napi_status status, const char* call);

/// For calls that need JavaScript to run but call none: true on napi_ok, false on
/// napi_pending_exception (an exception is pending, or the environment is being torn down and can
/// no longer run JavaScript); any other status is a fatal fault.
bool check_live(napi_status status, const char* call);

} // namespace addon_frame

/// Calls the bound `fn`; true on napi_ok, false on napi_pending_exception; fatal otherwise.
#define ZOL_NAPI_LIVE(fn, ...)                                                                     \
  ::addon_frame::check_live(::addon_frame::node_api().fn(__VA_ARGS__), #fn)

/// Calls the bound `fn`: any status but napi_ok ends the process, except napi_pending_exception,
/// which unwinds to the frame's boundary (see JsUnwind).
#define ZOL_NAPI(fn, ...) ::addon_frame::check(::addon_frame::node_api().fn(__VA_ARGS__), #fn)

/// Calls the bound `fn`; true on napi_ok, false when an exception is pending; fatal otherwise.
#define ZOL_NAPI_JS(fn, env, ...)                                                                  \
  ::addon_frame::check_js((env), ::addon_frame::node_api().fn((env), __VA_ARGS__), #fn)
