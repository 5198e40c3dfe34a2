#include "virtual_synth_audio_unit.h"

namespace virtual_synth {

namespace pa = platform::avfaudio;

std::shared_ptr<VirtualSynthAudioUnit> VirtualSynthAudioUnit::initWithComponentDescription(
    const pa::AudioComponentDescription& description, platform::foundation::NSErrorRef*) {
  // The superclass refuses no description here, so the error pointer is left alone.
  return std::make_shared<VirtualSynthAudioUnit>(Passkey{}, description);
}

std::shared_ptr<pa::AUAudioUnitBusArray> VirtualSynthAudioUnit::outputBusses() {
  return native_.output_busses();
}

pa::AUInternalRenderBlock VirtualSynthAudioUnit::internalRenderBlock() {
  return native_.internal_render_block();
}

std::vector<pa::AVSpeechSynthesisProviderVoice> VirtualSynthAudioUnit::speechVoices() {
  return native_.speech_voices();
}

void VirtualSynthAudioUnit::synthesizeSpeechRequest(pa::ProviderRequestRef request) {
  native_.synthesize_speech_request(std::move(request));
}

void VirtualSynthAudioUnit::cancelSpeechRequest() { native_.cancel_speech_request(); }

} // namespace virtual_synth
