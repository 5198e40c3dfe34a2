// The native side of the virtual synthesizer's audio unit: its four instance variables and the
// methods the Objective-C class forwards to. Each utterance is relayed to the host over a
// connection of its own; a detached waiter thread per utterance waits for the host's one byte or
// end of stream and then ends the utterance, if it is still the current one.
#pragma once

#include "utterance.h"

#include "platform/avfaudio/speech_provider.h"

#include <memory>
#include <vector>

namespace virtual_synth {

/// Points between the steps of the unit's methods at which a test holds one call while another
/// runs, to reach an exact interleaving. Every hook runs on the calling thread.
class Interleaving {
public:
  virtual ~Interleaving() = default;
  /// synthesize_speech_request: connected (and the descriptor duplicated), the slot not changed.
  virtual void connected() {}
  /// cancel_speech_request: nothing done yet.
  virtual void cancelling() {}
};

/// The unit's instance variables, in their order, and its native methods.
struct AudioUnit {
  std::shared_ptr<platform::avfaudio::AUAudioUnitBusArray> output_busses_; // _outputBusses
  platform::avfaudio::AUInternalRenderBlock internal_render_block_;        // _internalRenderBlock
  std::shared_ptr<CompletionFlag> is_finished_;                            // _isFinished
  std::shared_ptr<UtteranceSlot> utterance_;                               // _utterance
  /// Null outside tests.
  Interleaving* interleaving = nullptr;

  std::shared_ptr<platform::avfaudio::AUAudioUnitBusArray> output_busses() const {
    return output_busses_;
  }
  platform::avfaudio::AUInternalRenderBlock internal_render_block() const {
    return internal_render_block_;
  }
  /// The one virtual voice while the host listens (probed at every call), none otherwise.
  std::vector<platform::avfaudio::AVSpeechSynthesisProviderVoice> speech_voices() const;
  /// Relays the utterance to the host and starts its waiter. When the host cannot be reached the
  /// utterance ends at once.
  void synthesize_speech_request(platform::avfaudio::ProviderRequestRef request);
  /// Ends the current utterance: the flag is set and the host reads end of stream.
  void cancel_speech_request();
};

} // namespace virtual_synth
