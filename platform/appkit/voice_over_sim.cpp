// VoiceOver's running state comes from the simulated system's answers, read afresh each time.
#include "platform/appkit/voice_over.h"

#include "platform/system/sim_state.h"

namespace platform::appkit {

bool workspace_is_voice_over_enabled() { return sim::state_bool("voiceOverRunning", false); }

} // namespace platform::appkit
