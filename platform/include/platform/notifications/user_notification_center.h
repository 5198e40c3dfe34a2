// UserNotifications: the application's notification center, its permission request, its delegate
// and the notifications it posts. The simulated Mac answers from the key `notifications` of
// sim/state.json: {"authorization":"granted"|"denied"|"never","frontmost":BOOL} (default granted,
// not frontmost), and logs every call. While the application is frontmost, a notification added
// goes to the delegate's will-present method before it is shown, and the options that the
// delegate answers are logged as {"api":"willPresent","options":N}.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::notifications {

using UNAuthorizationOptions = std::uint64_t;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionBadge = 1U << 0;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionSound = 1U << 1;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionAlert = 1U << 2;

using UNNotificationPresentationOptions = std::uint64_t;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBanner = 1U << 4;

/// A request's error (only whether there was one matters to the callers here).
struct NSError {
  long code = 0;
};

/// `UNMutableNotificationContent`: what a notification says. Only the body is set here.
struct UNMutableNotificationContent {
  std::string body;
  void set_body(std::string text) { body = std::move(text); }
};

/// `UNNotificationRequest requestWithIdentifier:content:trigger:` with no trigger: delivered at
/// once.
struct UNNotificationRequest {
  std::string identifier;
  UNMutableNotificationContent content;
};

/// A notification about to be shown.
struct UNNotification {
  UNNotificationRequest request;
};

class UNUserNotificationCenter;

/// `UNUserNotificationCenterDelegate`.
class UNUserNotificationCenterDelegate {
public:
  virtual ~UNUserNotificationCenterDelegate() = default;
  /// `userNotificationCenter:willPresentNotification:withCompletionHandler:`: the application is
  /// frontmost; the delegate says how to show the notification through `completion_handler`.
  virtual void will_present_notification(
      UNUserNotificationCenter& center, const UNNotification& notification,
      std::function<void(UNNotificationPresentationOptions)> completion_handler) = 0;
};

class UNUserNotificationCenter {
public:
  /// `currentNotificationCenter`: the application's one center.
  static UNUserNotificationCenter& current_notification_center();

  /// `requestAuthorizationWithOptions:completionHandler:`: returns at once; `completion_handler`
  /// gets the granted flag and an error later, on a queue of the system's (never, when the system
  /// does not answer).
  void request_authorization_with_options(
      UNAuthorizationOptions options,
      std::function<void(bool granted, std::optional<NSError>)> completion_handler);

  /// `setDelegate:`: the center holds the delegate weakly; its owner keeps it alive.
  void set_delegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate);

  /// `addNotificationRequest:withCompletionHandler:` with no completion handler.
  void add_notification_request(const UNNotificationRequest& request);

private:
  UNUserNotificationCenter() = default;
  std::mutex lock_;
  std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
};

} // namespace platform::notifications
