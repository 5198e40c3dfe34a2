// Posting a notification, with the delegate that lets it show while the application is frontmost.
#include "macos/bindings.h"
#include "macos/mod.h"
#include "notification_identifier.h"

#include "platform/system/never_destroyed.h"

#include <memory>
#include <mutex>

namespace hostkit {

namespace {

namespace un = platform::notifications;

// NOTIFICATION_CENTER_DELEGATE: filled by the first notification and kept until the process ends
// (the center holds its delegate weakly). Never destroyed, since the center's system queues may
// reach the delegate while the process ends.
struct DelegateSlot {
  std::mutex lock;
  std::shared_ptr<NotificationCenterDelegate> delegate;
};

DelegateSlot& notification_center_delegate() {
  static platform::NeverDestroyed<DelegateSlot> slot;
  return slot.value;
}

void install_delegate_once() {
  DelegateSlot& slot = notification_center_delegate();
  std::lock_guard guard(slot.lock);
  if (slot.delegate)
    return;
  slot.delegate = std::make_shared<NotificationCenterDelegate>();
  un::UNUserNotificationCenter::current_notification_center().set_delegate(slot.delegate);
}

} // namespace

Js<napi_value> show_simple_notification(CallContext& cx) {
  // The delegate goes in first, so that it is in place even when the argument then proves wrong.
  install_delegate_once();
  ZOL_JS_TRY(body, cx.arg_string(0));
  un::UNMutableNotificationContent content;
  content.set_body(std::move(*body));
  // No trigger: delivered at once.
  un::UNNotificationRequest request{.identifier = new_notification_identifier(),
                                    .content = std::move(content)};
  un::UNUserNotificationCenter::current_notification_center().add_notification_request(request);
  return cx.undefined();
}

} // namespace hostkit
