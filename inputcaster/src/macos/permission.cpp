#include "permission.h"

#include "platform/appservices/accessibility.h"

namespace inputcaster {

bool check_post_event_permission(bool prompt) {
  namespace ax = platform::appservices;
  const ax::AXTrustOptions options{{std::string(ax::kAXTrustedCheckOptionPrompt), prompt}};
  return ax::AXIsProcessTrustedWithOptions(options);
}

} // namespace inputcaster
