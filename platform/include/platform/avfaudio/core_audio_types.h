// The plain Core Audio values that an audio unit's render call and its description carry, laid
// out as CoreAudioTypes.h and AUComponent.h lay them out: a buffer list is a count followed by a
// variable-length array of buffers, each with its channel count, byte size and data pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform::avfaudio {

using OSStatus = std::int32_t;
using AUAudioUnitStatus = OSStatus;
using AUAudioFrameCount = std::uint32_t;
using NSInteger = std::int64_t;
using AudioUnitRenderActionFlags = std::uint32_t;
using AudioChannelLayoutTag = std::uint32_t;

/// The offline render action that marks the end of the rendering.
inline constexpr AudioUnitRenderActionFlags kAudioOfflineUnitRenderAction_Complete = 1u << 7;

/// kAudioChannelLayoutTag_Mono: layout 100, one channel.
inline constexpr AudioChannelLayoutTag kAudioChannelLayoutTag_Mono = (100u << 16) | 1u;

/// A four-character code as the audio component values spell it ('ausp').
constexpr std::uint32_t four_char_code(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) |
         (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

/// kAudioUnitType_SpeechSynthesizer.
inline constexpr std::uint32_t kAudioUnitType_SpeechSynthesizer = four_char_code("ausp");

/// AudioComponentDescription: five unsigned 32-bit fields, passed by value.
struct AudioComponentDescription {
  std::uint32_t componentType = 0;
  std::uint32_t componentSubType = 0;
  std::uint32_t componentManufacturer = 0;
  std::uint32_t componentFlags = 0;
  std::uint32_t componentFlagsMask = 0;
};

/// AudioBuffer: one buffer of a list; `mData` may be null (a buffer without storage).
struct AudioBuffer {
  std::uint32_t mNumberChannels = 0;
  std::uint32_t mDataByteSize = 0;
  void* mData = nullptr;
};

/// AudioBufferList: `mNumberBuffers` buffers, the first in place and the rest following it in the
/// same allocation (`audio_buffer_list_size` gives its size).
struct AudioBufferList {
  std::uint32_t mNumberBuffers = 0;
  AudioBuffer mBuffers[1];
};

/// The bytes an AudioBufferList of `buffers` buffers takes (at least one buffer's room).
constexpr std::size_t audio_buffer_list_size(std::uint32_t buffers) {
  return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers == 0 ? 1 : buffers);
}

/// An AudioBufferList of a fixed number of buffers in storage of its own, as a host that
/// renders allocates one; every buffer starts without storage and with a byte size of 0.
class OwnedAudioBufferList {
public:
  explicit OwnedAudioBufferList(std::uint32_t buffers)
      : list_(static_cast<AudioBufferList*>(std::calloc(1, audio_buffer_list_size(buffers)))) {
    if (list_)
      list_->mNumberBuffers = buffers;
  }
  /// False when the storage could not be had.
  explicit operator bool() const { return list_ != nullptr; }
  AudioBufferList* get() const { return list_.get(); }
  /// The buffer at `index` (below the count).
  AudioBuffer& buffer(std::uint32_t index) const { return (list_->mBuffers + 0)[index]; }

private:
  struct Free {
    void operator()(AudioBufferList* p) const { std::free(p); }
  };
  std::unique_ptr<AudioBufferList, Free> list_;
};

/// AudioTimeStamp, with the fields a render call's time stamp carries.
struct AudioTimeStamp {
  double mSampleTime = 0;
  std::uint64_t mHostTime = 0;
  double mRateScalar = 0;
  std::uint64_t mWordClockTime = 0;
  std::uint32_t mFlags = 0;
  std::uint32_t mReserved = 0;
};

/// AURenderEvent: the render call's event list, opaque to a unit that takes no events.
struct AURenderEvent;

} // namespace platform::avfaudio
