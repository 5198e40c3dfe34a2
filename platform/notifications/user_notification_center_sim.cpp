// The simulated notification center: permission answers from the key `notifications`, a line in
// sim/log.jsonl for each call, and the delegate's will-present call while the application is
// frontmost, on a system queue as the real center makes it.
#include "platform/notifications/user_notification_center.h"

#include "platform/system/never_destroyed.h"
#include "platform/system/sim_state.h"
#include "platform/system/system_queue.h"

#include <nlohmann/json.hpp>

namespace platform::notifications {

UNUserNotificationCenter& UNUserNotificationCenter::current_notification_center() {
  // Detached system queues may still reach the center while the process ends.
  struct Holder {
    UNUserNotificationCenter center;
  };
  static NeverDestroyed<Holder> holder;
  return holder.value.center;
}

void UNUserNotificationCenter::request_authorization_with_options(
    UNAuthorizationOptions options,
    std::function<void(bool granted, std::optional<NSError>)> completion_handler) {
  sim::append_log({{"api", "requestAuthorization"}, {"options", options}});
  nlohmann::json answer = sim::state_member("notifications", "authorization");
  std::string outcome = answer.is_string() ? answer.get<std::string>() : "granted";
  if (outcome == "never") {
    keep_unanswered([completion_handler = std::move(completion_handler)] {});
    return;
  }
  bool granted = outcome == "granted";
  dispatch_to_system_queue([completion_handler = std::move(completion_handler), granted] {
    completion_handler(granted, std::nullopt);
  });
}

void UNUserNotificationCenter::set_delegate(
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
  sim::append_log({{"api", "setDelegate"}});
  std::lock_guard guard(lock_);
  delegate_ = std::move(delegate);
}

void UNUserNotificationCenter::add_notification_request(const UNNotificationRequest& request) {
  sim::append_log({{"api", "addNotificationRequest"},
                   {"identifier", request.identifier},
                   {"body", request.content.body}});
  nlohmann::json frontmost = sim::state_member("notifications", "frontmost");
  if (!frontmost.is_boolean() || !frontmost.get<bool>())
    return;
  std::shared_ptr<UNUserNotificationCenterDelegate> delegate;
  {
    std::lock_guard guard(lock_);
    delegate = delegate_.lock();
  }
  if (!delegate)
    return;
  dispatch_to_system_queue([this, delegate, notification = UNNotification{request}] {
    delegate->will_present_notification(
        *this, notification, [](UNNotificationPresentationOptions options) {
          sim::append_log({{"api", "willPresent"}, {"options", options}});
        });
  });
}

} // namespace platform::notifications
