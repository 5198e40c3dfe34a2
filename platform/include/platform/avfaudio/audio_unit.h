// AUAudioUnit and what an audio unit is made of: its busses, the bus array that holds them, the
// internal render block that the render thread calls, and the factory protocol through which an
// audio-unit extension hands out its units. Objective-C objects become shared owners; a block is
// a std::function whose captured handles live as long as any copy of it.
#pragma once

#include "platform/avfaudio/audio_format.h"
#include "platform/avfaudio/core_audio_types.h"
#include "platform/foundation/error.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::avfaudio {

/// AURenderPullInputBlock: how a unit with inputs pulls them; null for a unit without.
using AURenderPullInputBlock = const std::function<AUAudioUnitStatus(
    AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
    AUAudioFrameCount frameCount, NSInteger inputBusNumber, AudioBufferList* inputData)>*;

/// AUInternalRenderBlock: called on the render thread for every slice of audio. Calling it takes
/// no allocation of its own; what the body does is the unit's affair.
using AUInternalRenderBlock = std::function<AUAudioUnitStatus(
    AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
    AUAudioFrameCount frameCount, NSInteger outputBusNumber, AudioBufferList* outputData,
    const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock)>;

/// AUAudioUnitBusType.
enum class AUAudioUnitBusType { Input = 1, Output = 2 };

class AUAudioUnitBus {
public:
  /// A new bus without a format.
  AUAudioUnitBus() = default;

  /// setFormat:error: false, with an NSError through `error` when it is not null, for a format
  /// that no bus carries (none, no channels, or no sample rate).
  bool setFormat(std::shared_ptr<const AVAudioFormat> format, foundation::NSErrorRef* error);
  const std::shared_ptr<const AVAudioFormat>& format() const { return format_; }

private:
  std::shared_ptr<const AVAudioFormat> format_;
};

class AUAudioUnit;

class AUAudioUnitBusArray {
public:
  /// initWithAudioUnit:busType:busses: the owner is not retained, as on a Mac.
  AUAudioUnitBusArray(const std::shared_ptr<AUAudioUnit>& owner, AUAudioUnitBusType type,
                      std::vector<std::shared_ptr<AUAudioUnitBus>> busses)
      : owner_(owner), type_(type), busses_(std::move(busses)) {}

  std::size_t count() const { return busses_.size(); }
  const std::shared_ptr<AUAudioUnitBus>& objectAtIndexedSubscript(std::size_t index) const {
    return busses_.at(index);
  }
  AUAudioUnitBusType busType() const { return type_; }
  /// ownerAudioUnit: null once the unit has gone.
  std::shared_ptr<AUAudioUnit> ownerAudioUnit() const { return owner_.lock(); }

private:
  std::weak_ptr<AUAudioUnit> owner_;
  AUAudioUnitBusType type_;
  std::vector<std::shared_ptr<AUAudioUnitBus>> busses_;
};

/// AUAudioUnit: the base of every audio unit. A subclass gives its busses and its render block.
class AUAudioUnit {
public:
  virtual ~AUAudioUnit() = default;
  AUAudioUnit(const AUAudioUnit&) = delete;
  AUAudioUnit& operator=(const AUAudioUnit&) = delete;

  const AudioComponentDescription& componentDescription() const { return description_; }
  /// outputBusses: the bus array the unit renders into.
  virtual std::shared_ptr<AUAudioUnitBusArray> outputBusses() = 0;
  /// internalRenderBlock: the block the render thread calls.
  virtual AUInternalRenderBlock internalRenderBlock() = 0;

protected:
  /// initWithComponentDescription:error: keeps the description; nothing here refuses one.
  explicit AUAudioUnit(const AudioComponentDescription& description) : description_(description) {}

private:
  AudioComponentDescription description_;
};

/// AUAudioUnitFactory: the protocol of an audio-unit extension's principal class.
class AUAudioUnitFactory {
public:
  virtual ~AUAudioUnitFactory() = default;
  /// createAudioUnitWithComponentDescription:error: a unit, or null with the reason through
  /// `error` when it is not null.
  virtual std::shared_ptr<AUAudioUnit>
  createAudioUnitWithComponentDescription(AudioComponentDescription description,
                                          foundation::NSErrorRef* error) = 0;
};

} // namespace platform::avfaudio
