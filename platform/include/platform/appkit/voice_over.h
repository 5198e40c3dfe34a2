// Whether VoiceOver runs, as the shared workspace tells it. The simulated Mac answers the key
// `voiceOverRunning` of sim/state.json (default false).
#pragma once

namespace platform::appkit {

/// NSWorkspace sharedWorkspace isVoiceOverEnabled
bool workspace_is_voice_over_enabled();

} // namespace platform::appkit
