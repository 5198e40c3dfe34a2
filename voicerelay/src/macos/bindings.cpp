// The simulated Mac runs a system recent enough for provider voices: the class is always there.
#include "bindings.h"

#include "platform/avfaudio/speech_voice_refresh.h"

namespace voicerelay::bindings {

std::optional<AVSpeechSynthesisProviderVoice> AVSpeechSynthesisProviderVoice::lookup_class() {
  return AVSpeechSynthesisProviderVoice();
}

void AVSpeechSynthesisProviderVoice::updateSpeechVoices() const {
  platform::avfaudio::update_speech_voices();
}

} // namespace voicerelay::bindings
