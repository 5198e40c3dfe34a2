#include "platform/avfaudio/audio_format.h"

namespace platform::avfaudio {

std::shared_ptr<const AVAudioChannelLayout>
AVAudioChannelLayout::layoutWithLayoutTag(AudioChannelLayoutTag tag) {
  return std::make_shared<const AVAudioChannelLayout>(Passkey{}, tag);
}

std::shared_ptr<const AVAudioFormat> AVAudioFormat::initStandardFormatWithSampleRate(
    double sample_rate, std::shared_ptr<const AVAudioChannelLayout> layout) {
  if (!layout)
    return nullptr;
  return std::make_shared<const AVAudioFormat>(Passkey{}, sample_rate, std::move(layout));
}

} // namespace platform::avfaudio
