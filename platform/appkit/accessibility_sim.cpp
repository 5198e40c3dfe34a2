// Accessibility notifications of the simulated system: announcements are logged for tests to read
// back, as VoiceOver would hear them.
#include "platform/appkit/accessibility.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>

namespace platform::appkit {

void NSAccessibilityPostNotificationWithUserInfo(NSObject&,
                                                 NSAccessibilityNotificationName notification,
                                                 const NSAccessibilityUserInfo& info) {
  if (notification != NSAccessibilityAnnouncementRequestedNotification || !info.announcement)
    return;
  auto priority = info.priority.value_or(NSAccessibilityPriorityLevel::Medium);
  sim::append_log({{"api", "announce"},
                   {"text", *info.announcement},
                   {"priority", static_cast<int>(priority)}});
}

} // namespace platform::appkit
