// voicerelay's registration: its ten functions, in this order, and the screen reader query.
#include "addon_frame/addon_frame.h"
#include "macos/mod.h"
#include "macos/voiceover_settings.h"
#include "platform/appkit/voice_over.h"

namespace {

using addon_frame::CallContext;
using addon_frame::Js;

Js<napi_value> is_screen_reader_running_js(CallContext& cx) {
  return cx.boolean(platform::appkit::workspace_is_voice_over_enabled());
}

constexpr addon_frame::FunctionSpec functions[] = {
    {"isScreenReaderRunning", is_screen_reader_running_js},
    {"speak", voicerelay::speak},
    {"cancelSpeech", voicerelay::cancel_speech},
    {"pauseSpeech", voicerelay::pause_speech},
    {"continueSpeech", voicerelay::continue_speech},
    {"updateSpeechVoices", voicerelay::update_speech_voices},
    {"getVirtualSynthSocketPath", voicerelay::get_virtual_synth_socket_path_js},
    {"isVirtualSynthVoiceAvailable", voicerelay::is_virtual_synth_voice_available},
    {"configureVoiceOverForRemoteAccessibility",
     voicerelay::configure_voiceover_for_remote_accessibility},
    {"resetVoiceOverSettings", voicerelay::reset_voiceover_settings},
};

} // namespace

ZOL_ADDON_MODULE(functions)
