// AudioUnitFactory: the extension's principal class. It holds no state; the system asks it for
// audio units, which `create_audio_unit` makes.
#pragma once

#include "platform/avfaudio/audio_unit.h"
#include "platform/foundation/extension_main.h"

#include <memory>

namespace virtual_synth {

class AudioUnitFactory final : public platform::foundation::NSExtensionRequestHandling,
                               public platform::avfaudio::AUAudioUnitFactory {
public:
  /// How the runtime makes the principal class.
  static std::unique_ptr<platform::foundation::NSExtensionRequestHandling> make();

  /// Does nothing.
  void beginRequestWithExtensionContext(platform::foundation::NSExtensionContext& context) override;
  /// What `create_audio_unit` gives for the same description and error pointer.
  std::shared_ptr<platform::avfaudio::AUAudioUnit>
  createAudioUnitWithComponentDescription(platform::avfaudio::AudioComponentDescription description,
                                          platform::foundation::NSErrorRef* error) override;
};

} // namespace virtual_synth
