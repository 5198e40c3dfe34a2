// The class binding of AVSpeechSynthesisProviderVoice, the speech-synthesis provider voice class
// of macOS 13 and later, looked up by name so that the add-on loads on older systems too.
#pragma once

#include <optional>

namespace voicerelay::bindings {

class AVSpeechSynthesisProviderVoice {
public:
  /// The class, or none on a system without it.
  static std::optional<AVSpeechSynthesisProviderVoice> lookup_class();

  /// The class message updateSpeechVoices: the system refreshes the voices that provider
  /// extensions advertise.
  void updateSpeechVoices() const;

private:
  AVSpeechSynthesisProviderVoice() = default;
};

} // namespace voicerelay::bindings
