// The standard restart: the restart Apple event sent to the system process.
#pragma once

#include "platform/appservices/apple_events.h"

namespace hostkit {

/// Sends the restart event ('aevt'/'rest') to the system process without waiting for a reply;
/// the Apple Event Manager's status (noErr when the event was handed over).
platform::appservices::OSErr macos_reboot();

} // namespace hostkit
