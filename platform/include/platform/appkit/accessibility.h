// NSAccessibility notifications: what an assistive application (VoiceOver) is told. An
// announcement request is logged to sim/log.jsonl as {"api":"announce","text":...,
// "priority":...}, spoken or not.
#pragma once

#include "platform/appkit/object.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::appkit {

using NSAccessibilityNotificationName = std::string_view;
inline constexpr NSAccessibilityNotificationName NSAccessibilityAnnouncementRequestedNotification =
    "AXAnnouncementRequested";

/// NSAccessibilityPriorityLevel.
enum class NSAccessibilityPriorityLevel { Low = 10, Medium = 50, High = 90 };

/// The userInfo dictionary of a notification: NSAccessibilityAnnouncementKey and
/// NSAccessibilityPriorityKey.
struct NSAccessibilityUserInfo {
  std::optional<std::string> announcement;
  std::optional<NSAccessibilityPriorityLevel> priority;
};

/// NSAccessibilityPostNotificationWithUserInfo: `element` (the application, a view) posts
/// `notification`. An announcement without text is not posted.
void NSAccessibilityPostNotificationWithUserInfo(NSObject& element,
                                                 NSAccessibilityNotificationName notification,
                                                 const NSAccessibilityUserInfo& info);

} // namespace platform::appkit
