// The classes that hostkit declares for the system: the notification center's delegate.
#pragma once

#include "platform/notifications/user_notification_center.h"

namespace hostkit {

/// OrvenNotificationCenterDelegate: shows every notification as a banner, also while the
/// application is frontmost.
class NotificationCenterDelegate final
    : public platform::notifications::UNUserNotificationCenterDelegate {
public:
  void will_present_notification(
      platform::notifications::UNUserNotificationCenter& center,
      const platform::notifications::UNNotification& notification,
      std::function<void(platform::notifications::UNNotificationPresentationOptions)>
          completion_handler) override;
};

} // namespace hostkit
