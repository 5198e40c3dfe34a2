#include "macos/bindings.h"

namespace hostkit {

void NotificationCenterDelegate::will_present_notification(
    platform::notifications::UNUserNotificationCenter& /*center*/,
    const platform::notifications::UNNotification& /*notification*/,
    std::function<void(platform::notifications::UNNotificationPresentationOptions)>
        completion_handler) {
  completion_handler(platform::notifications::UNNotificationPresentationOptionBanner);
}

} // namespace hostkit
