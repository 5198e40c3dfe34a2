// VoiceOver's reconfiguration for remote use and its restore: nine preferences of VoiceOver and
// of the system's speech settings are recorded, then rewritten so that VoiceOver speaks through
// the virtual synthesizer's voice; the restore writes every recorded value back.
#pragma once

#include "addon_frame/addon_frame.h"

namespace voicerelay {

/// configureVoiceOverForRemoteAccessibility(): restores a record still held, records the nine
/// preferences afresh and writes the remote values.
addon_frame::Js<napi_value>
configure_voiceover_for_remote_accessibility(addon_frame::CallContext& cx);
/// resetVoiceOverSettings(): restores the held record, if any, and forgets it.
addon_frame::Js<napi_value> reset_voiceover_settings(addon_frame::CallContext& cx);

} // namespace voicerelay
