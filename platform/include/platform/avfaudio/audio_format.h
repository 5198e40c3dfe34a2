// AVAudioChannelLayout and AVAudioFormat, as far as an audio unit describes its busses with them:
// a layout made from its tag, and the standard format (32-bit float, deinterleaved) at a sample
// rate with that layout.
#pragma once

#include "platform/avfaudio/core_audio_types.h"

#include <cstdint>
#include <memory>

namespace platform::avfaudio {

/// AVAudioCommonFormat, as far as formats here use it.
enum class AVAudioCommonFormat { OtherFormat, PCMFormatFloat32 };

class AVAudioChannelLayout {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// layoutWithLayoutTag:, for a tag that names its channel count in its low 16 bits.
  static std::shared_ptr<const AVAudioChannelLayout> layoutWithLayoutTag(AudioChannelLayoutTag tag);
  AVAudioChannelLayout(Passkey, AudioChannelLayoutTag tag) : tag_(tag) {}

  AudioChannelLayoutTag layoutTag() const { return tag_; }
  /// The number of channels, the tag's low 16 bits.
  std::uint32_t channelCount() const { return tag_ & 0xFFFFu; }

private:
  AudioChannelLayoutTag tag_;
};

class AVAudioFormat {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// initStandardFormatWithSampleRate:channelLayout: 32-bit float, deinterleaved.
  static std::shared_ptr<const AVAudioFormat>
  initStandardFormatWithSampleRate(double sample_rate,
                                   std::shared_ptr<const AVAudioChannelLayout> layout);
  AVAudioFormat(Passkey, double sample_rate, std::shared_ptr<const AVAudioChannelLayout> layout)
      : sample_rate_(sample_rate), layout_(std::move(layout)) {}

  double sampleRate() const { return sample_rate_; }
  std::uint32_t channelCount() const { return layout_->channelCount(); }
  const AVAudioChannelLayout& channelLayout() const { return *layout_; }
  AVAudioCommonFormat commonFormat() const { return AVAudioCommonFormat::PCMFormatFloat32; }
  bool isInterleaved() const { return false; }

private:
  double sample_rate_;
  std::shared_ptr<const AVAudioChannelLayout> layout_;
};

} // namespace platform::avfaudio
