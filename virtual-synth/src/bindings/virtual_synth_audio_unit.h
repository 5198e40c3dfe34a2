// VirtualSynthAudioUnit: the speech-synthesis provider audio unit that the system calls. Its
// methods, in the order the class lists them (dealloc, outputBusses, internalRenderBlock,
// speechVoices, synthesizeSpeechRequest:, cancelSpeechRequest), forward to the native AudioUnit
// that its instance variables make up.
#pragma once

#include "../audio_unit.h"

#include "platform/avfaudio/speech_provider.h"
#include "platform/foundation/error.h"

#include <memory>

namespace virtual_synth {

class VirtualSynthAudioUnit final : public platform::avfaudio::AVSpeechSynthesisProviderAudioUnit {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// initWithComponentDescription:error: a unit whose instance variables are still empty.
  static std::shared_ptr<VirtualSynthAudioUnit>
  initWithComponentDescription(const platform::avfaudio::AudioComponentDescription& description,
                               platform::foundation::NSErrorRef* error);
  VirtualSynthAudioUnit(Passkey, const platform::avfaudio::AudioComponentDescription& description)
      : AVSpeechSynthesisProviderAudioUnit(description) {}
  /// dealloc: the bus array, the block and the handles on the flag and the slot go, then the
  /// superclass's part.
  ~VirtualSynthAudioUnit() override = default;

  std::shared_ptr<platform::avfaudio::AUAudioUnitBusArray> outputBusses() override;
  platform::avfaudio::AUInternalRenderBlock internalRenderBlock() override;
  std::vector<platform::avfaudio::AVSpeechSynthesisProviderVoice> speechVoices() override;
  void synthesizeSpeechRequest(platform::avfaudio::ProviderRequestRef request) override;
  void cancelSpeechRequest() override;

  /// The instance variables (object_setIvar and object_getIvar).
  AudioUnit& native() { return native_; }

private:
  AudioUnit native_;
};

} // namespace virtual_synth
