// The speech-synthesis provider classes of AVFAudio: the voice a provider offers, the request
// the system hands it for one utterance, and the audio-unit base class a provider derives from.
#pragma once

#include "platform/avfaudio/audio_unit.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::avfaudio {

/// AVSpeechSynthesisProviderVoice, made with initWithName:identifier:primaryLanguages:
/// supportedLanguages:. Two voices are equal when all four are.
struct AVSpeechSynthesisProviderVoice {
  std::string name;
  std::string identifier;
  std::vector<std::string> primaryLanguages;
  std::vector<std::string> supportedLanguages;

  bool operator==(const AVSpeechSynthesisProviderVoice&) const = default;
};

/// AVSpeechSynthesisProviderRequest: one utterance, its SSML and the voice it is for.
class AVSpeechSynthesisProviderRequest {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// initWithSSMLRepresentation:voice:
  static std::shared_ptr<const AVSpeechSynthesisProviderRequest>
  initWithSSMLRepresentation(std::string ssml, AVSpeechSynthesisProviderVoice voice);
  AVSpeechSynthesisProviderRequest(Passkey, std::string ssml, AVSpeechSynthesisProviderVoice voice)
      : ssml_(std::move(ssml)), voice_(std::move(voice)) {}

  /// ssmlRepresentation: the utterance's SSML text, UTF-8; it may hold any character, NUL too.
  const std::string& ssmlRepresentation() const { return ssml_; }
  const AVSpeechSynthesisProviderVoice& voice() const { return voice_; }
  /// isEqual: equal when the SSML and the voice are.
  bool isEqual(const AVSpeechSynthesisProviderRequest& other) const {
    return ssml_ == other.ssml_ && voice_ == other.voice_;
  }

private:
  std::string ssml_;
  AVSpeechSynthesisProviderVoice voice_;
};

/// A retained request.
using ProviderRequestRef = std::shared_ptr<const AVSpeechSynthesisProviderRequest>;

/// AVSpeechSynthesisProviderAudioUnit: the audio unit of a speech-synthesis provider. The system
/// calls these from threads of its own, and the render block from its render thread.
class AVSpeechSynthesisProviderAudioUnit : public AUAudioUnit {
public:
  /// speechVoices: the voices the provider offers now.
  virtual std::vector<AVSpeechSynthesisProviderVoice> speechVoices() = 0;
  /// synthesizeSpeechRequest: start rendering the utterance.
  virtual void synthesizeSpeechRequest(ProviderRequestRef request) = 0;
  /// cancelSpeechRequest: stop the utterance in progress.
  virtual void cancelSpeechRequest() = 0;

protected:
  using AUAudioUnit::AUAudioUnit;
};

} // namespace platform::avfaudio
