// Screen recording permission in its three forms, and the permission to post notifications.
#include "macos/mod.h"
#include "macos/permission_reply.h"

#include "platform/notifications/user_notification_center.h"
#include "platform/quartz/screen_capture.h"

namespace hostkit {

namespace {

namespace quartz = platform::quartz;
namespace un = platform::notifications;

void ask_shareable_content(PermissionAnswer answer) {
  // Any successful query counts, also one that lists no display or window.
  quartz::SCShareableContent_get_shareable_content(
      [answer](std::optional<quartz::SCShareableContent>, std::optional<quartz::NSError> error) {
        answer(!error.has_value());
      });
}

void ask_notification_authorization(PermissionAnswer answer) {
  un::UNUserNotificationCenter::current_notification_center().request_authorization_with_options(
      un::UNAuthorizationOptionSound | un::UNAuthorizationOptionAlert,
      [answer](bool granted, std::optional<un::NSError>) { answer(granted); });
}

} // namespace

Js<napi_value> check_screen_capture_permission(CallContext& cx) {
  // A refused request is the answer: the preflight is not consulted then.
  bool allowed = quartz::CGRequestScreenCaptureAccess() && quartz::CGPreflightScreenCaptureAccess();
  return cx.boolean(allowed);
}

Js<napi_value> passive_check_screen_capture_permission(CallContext& cx) {
  return cx.boolean(quartz::CGPreflightScreenCaptureAccess());
}

Js<napi_value> check_persistent_screen_capture_permission(CallContext& cx) {
  return start_permission_check(cx, ask_shareable_content);
}

Js<napi_value> request_notification_permission(CallContext& cx) {
  return start_permission_check(cx, ask_notification_authorization);
}

} // namespace hostkit
