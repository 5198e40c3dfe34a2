// hostkit's functions that speak to the system's frameworks: permissions and notifications, the
// lock state and locale, privileged execution and the reboot requests, and the process snapshot.
#pragma once

#include "addon_frame/addon_frame.h"

#include <string>
#include <string_view>

namespace hostkit {

using addon_frame::CallContext;
using addon_frame::Js;

Js<napi_value> request_notification_permission(CallContext& cx);
Js<napi_value> show_simple_notification(CallContext& cx);
Js<napi_value> standard_reboot(CallContext& cx);
Js<napi_value> emergency_reboot(CallContext& cx);
Js<napi_value> is_locked(CallContext& cx);
Js<napi_value> get_locale_name_js(CallContext& cx);
Js<napi_value> execute_with_privileges_js(CallContext& cx);
Js<napi_value> check_persistent_screen_capture_permission(CallContext& cx);
Js<napi_value> passive_check_screen_capture_permission(CallContext& cx);
Js<napi_value> check_screen_capture_permission(CallContext& cx);

/// A locale identifier as the host names locales: every "_" becomes "-" (en_US gives en-US).
std::string locale_name(std::string_view identifier);

} // namespace hostkit
