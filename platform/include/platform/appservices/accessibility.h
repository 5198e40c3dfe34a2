// Accessibility trust of this process: whether it may post events to other applications.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform::appservices {

/// The options dictionary of AXIsProcessTrustedWithOptions: CFString keys with CFBoolean values.
using AXTrustOptions = std::map<std::string, bool, std::less<>>;

/// Option key: ask the user to grant the trust when the process does not have it.
inline constexpr std::string_view kAXTrustedCheckOptionPrompt = "AXTrustedCheckOptionPrompt";

/// Whether the process is a trusted accessibility client. With the prompt option true and no
/// trust, the system puts up its request to the user; the answer is the current state at once.
bool AXIsProcessTrustedWithOptions(const AXTrustOptions& options);

} // namespace platform::appservices
