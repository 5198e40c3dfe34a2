#include "audio_unit_factory.h"

#include "../lib.h"

namespace virtual_synth {

std::unique_ptr<platform::foundation::NSExtensionRequestHandling> AudioUnitFactory::make() {
  return std::make_unique<AudioUnitFactory>();
}

void AudioUnitFactory::beginRequestWithExtensionContext(platform::foundation::NSExtensionContext&) {
}

std::shared_ptr<platform::avfaudio::AUAudioUnit>
AudioUnitFactory::createAudioUnitWithComponentDescription(
    platform::avfaudio::AudioComponentDescription description,
    platform::foundation::NSErrorRef* error) {
  return create_audio_unit(error, description);
}

} // namespace virtual_synth
