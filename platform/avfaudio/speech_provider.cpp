#include "platform/avfaudio/speech_provider.h"

namespace platform::avfaudio {

std::shared_ptr<const AVSpeechSynthesisProviderRequest>
AVSpeechSynthesisProviderRequest::initWithSSMLRepresentation(std::string ssml,
                                                             AVSpeechSynthesisProviderVoice voice) {
  return std::make_shared<const AVSpeechSynthesisProviderRequest>(Passkey{}, std::move(ssml),
                                                                  std::move(voice));
}

} // namespace platform::avfaudio
