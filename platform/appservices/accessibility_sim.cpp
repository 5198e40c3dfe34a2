// The simulated accessibility trust: the "accessibilityTrusted" key of sim/state.json (default
// true). The request to the user that the prompt option puts up is written to sim/log.jsonl.
#include "platform/appservices/accessibility.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>

namespace platform::appservices {

bool AXIsProcessTrustedWithOptions(const AXTrustOptions& options) {
  bool trusted = sim::state_bool("accessibilityTrusted", true);
  auto prompt = options.find(kAXTrustedCheckOptionPrompt);
  if (!trusted && prompt != options.end() && prompt->second)
    sim::append_log({{"api", "AXIsProcessTrustedWithOptions"}, {"prompt", true}});
  return trusted;
}

} // namespace platform::appservices
