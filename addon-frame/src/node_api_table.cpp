// Binding Node-API from the running process, once per process, and the frame's fatal-fault path.
// The host (Node or an application that embeds it) exports the functions; add-ons never link to
// it, so a host that lacks a function or a version fails here, at load, with a clear message.
#include "addon_frame/node_api_table.h"

#include "platform/system/fatal.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace addon_frame {

namespace {

NodeApi table;
std::once_flag bound;

const char* status_name(napi_status status) {
  switch (status) {
  case napi_ok:
    return "napi_ok";
  case napi_invalid_arg:
    return "napi_invalid_arg";
  case napi_object_expected:
    return "napi_object_expected";
  case napi_string_expected:
    return "napi_string_expected";
  case napi_name_expected:
    return "napi_name_expected";
  case napi_function_expected:
    return "napi_function_expected";
  case napi_number_expected:
    return "napi_number_expected";
  case napi_boolean_expected:
    return "napi_boolean_expected";
  case napi_array_expected:
    return "napi_array_expected";
  case napi_generic_failure:
    return "napi_generic_failure";
  case napi_pending_exception:
    return "napi_pending_exception";
  case napi_cancelled:
    return "napi_cancelled";
  case napi_escape_called_twice:
    return "napi_escape_called_twice";
  case napi_handle_scope_mismatch:
    return "napi_handle_scope_mismatch";
  case napi_callback_scope_mismatch:
    return "napi_callback_scope_mismatch";
  case napi_queue_full:
    return "napi_queue_full";
  case napi_closing:
    return "napi_closing";
  case napi_bigint_expected:
    return "napi_bigint_expected";
  case napi_date_expected:
    return "napi_date_expected";
  case napi_arraybuffer_expected:
    return "napi_arraybuffer_expected";
  case napi_detachable_arraybuffer_expected:
    return "napi_detachable_arraybuffer_expected";
  case napi_would_deadlock:
    return "napi_would_deadlock";
  default:
    return "an unknown status";
  }
}

// Looks up one group's functions, after checking that the host has the group's version.
template <class Lookup>
void bind_group(std::uint32_t host_version, std::uint32_t group_version, Lookup lookup) {
  if (host_version < group_version)
    fault("Minimum required N-API version " + std::to_string(group_version) + ", found " +
          std::to_string(host_version) + ".");
  lookup();
}

void* symbol(void* process, const char* name) {
  void* address = ::dlsym(process, name);
  if (address == nullptr)
    fault("Failed to load N-API symbols");
  return address;
}

#define ZOL_NODE_API_LOOKUP(name)                                                                  \
  table.name = reinterpret_cast<decltype(&::name)>(symbol(process, #name));

#define ZOL_NODE_API_LOOKUP_OPTIONAL(name)                                                         \
  table.name = reinterpret_cast<decltype(&::name)>(::dlsym(process, #name));

void bind(napi_env env) {
  void* process = ::dlopen(nullptr, RTLD_NOW);
  void* get_version = process == nullptr ? nullptr : ::dlsym(process, "napi_get_version");
  if (get_version == nullptr)
    fault("Failed to find N-API version");
  table.napi_get_version = reinterpret_cast<decltype(&::napi_get_version)>(get_version);
  std::uint32_t version = 0;
  check(table.napi_get_version(env, &version), "napi_get_version");
  bind_group(version, 1, [&] { ZOL_NODE_API_GROUP_1(ZOL_NODE_API_LOOKUP) });
  bind_group(version, 4, [&] { ZOL_NODE_API_GROUP_4(ZOL_NODE_API_LOOKUP) });
  bind_group(version, 5, [&] { ZOL_NODE_API_GROUP_5(ZOL_NODE_API_LOOKUP) });
  bind_group(version, 6, [&] { ZOL_NODE_API_GROUP_6(ZOL_NODE_API_LOOKUP) });
  if (version >= 8) {
    ZOL_NODE_API_OPTIONAL_8(ZOL_NODE_API_LOOKUP_OPTIONAL)
  }
  // The process handle stays open: the bound functions live as long as the process.
}

#undef ZOL_NODE_API_LOOKUP
#undef ZOL_NODE_API_LOOKUP_OPTIONAL

} // namespace

void bind_node_api(napi_env env) {
  std::call_once(bound, [env] { bind(env); });
}

const NodeApi& node_api() { return table; }

void fault(std::string_view description) { platform::fatal(description); }

void check(napi_status status, const char* call) {
  if (status == napi_pending_exception)
    throw JsUnwind{};
  if (status != napi_ok)
    fault(std::string("Node-API call ") + call + " failed with " + status_name(status));
}

bool check_live(napi_status status, const char* call) {
  if (status == napi_pending_exception)
    return false;
  check(status, call);
  return true;
}

bool check_js(napi_env env, napi_status status, const char* call) {
  if (status == napi_ok)
    return true;
  // Also what Node answers, with no exception, once the environment can no longer run JavaScript
  // (a Worker being terminated, the process exiting): the caller unwinds as after a throw.
  if (status == napi_pending_exception)
    return false;
  bool pending = false;
  check(table.napi_is_exception_pending(env, &pending), "napi_is_exception_pending");
  if (!pending)
    check(status, call);
  return false;
}

} // namespace addon_frame
