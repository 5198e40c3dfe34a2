// NSSpeechSynthesizer: speaks one string at a time with the user's default voice and tells its
// delegate when an utterance has ended, spoken to its end or stopped.
//
// The simulated Mac has no sound: an utterance lasts as long as its audio would (espeak-ng's
// rendering of the text on a thread of the synthesizer's own, so a start returns at once as on a
// Mac, or `speechDurationMs` of sim/state.json) on a timer of the main run loop,
// and each start, stop, pause and continue is written to sim/log.jsonl. Reports reach the delegate
// on the main run loop, never inside the call that caused them: a natural end reports YES, a stop
// of a speaking or paused synthesizer NO, a stop of an idle one nothing.
#pragma once

#include "platform/corefoundation/main_run_loop.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::appkit {

class NSSpeechSynthesizer;

/// NSSpeechSynthesizerDelegate, as far as the system implements it.
class NSSpeechSynthesizerDelegate {
public:
  virtual ~NSSpeechSynthesizerDelegate() = default;
  /// speechSynthesizer:didFinishSpeaking: `finished` is YES when the utterance was spoken to its
  /// end, NO when it was stopped.
  virtual void speechSynthesizer_didFinishSpeaking(NSSpeechSynthesizer& sender, bool finished) = 0;
};

/// NSSpeechBoundary: where a pause takes effect. Without words to wait for, the stand-in pauses
/// at once for each of them.
enum class NSSpeechBoundary { immediate = 0, word = 1, sentence = 2 };

class NSSpeechSynthesizer : public std::enable_shared_from_this<NSSpeechSynthesizer> {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// alloc initWithVoice: with no voice, the user's default one. Its timers and reports belong to
  /// `loop`, the main run loop, whose thread makes every call below.
  static std::shared_ptr<NSSpeechSynthesizer> initWithVoice(std::shared_ptr<cf::MainRunLoop> loop,
                                                            std::optional<std::string> voice);
  NSSpeechSynthesizer(Passkey, std::shared_ptr<cf::MainRunLoop> loop);
  NSSpeechSynthesizer(const NSSpeechSynthesizer&) = delete;
  NSSpeechSynthesizer& operator=(const NSSpeechSynthesizer&) = delete;
  ~NSSpeechSynthesizer();

  /// setDelegate: the delegate is not retained, as AppKit's is weak.
  void setDelegate(std::weak_ptr<NSSpeechSynthesizerDelegate> delegate);

  /// startSpeakingString: stops what is being spoken (a NO report) and starts `text`, read as
  /// plain text. NO, with nothing started, when the system refuses (`speechStartFails`).
  bool startSpeakingString(std::string_view text);
  /// stopSpeaking
  void stopSpeaking();
  /// pauseSpeakingAtBoundary: keeps the rest of the utterance for `continueSpeaking`.
  void pauseSpeakingAtBoundary(NSSpeechBoundary boundary);
  /// continueSpeaking: goes on with a paused utterance.
  void continueSpeaking();
  /// isSpeaking: true from a start to the utterance's end or stop, paused or not.
  bool isSpeaking() const { return phase_ != Phase::idle; }

  /// The loop the synthesizer reports to.
  const std::shared_ptr<cf::MainRunLoop>& loop() const { return loop_; }

  /// availableVoices: the identifiers of the system's own voices, then those that speech-synthesis
  /// provider extensions advertised at the last voice refresh.
  static std::vector<std::string> availableVoices();

private:
  enum class Phase { idle, speaking, paused };
  class Meter;

  /// Stops the current utterance, if any, and posts its NO report to the delegate.
  void stop_utterance();
  void post_report(bool finished);
  void schedule_end();
  /// The audio of utterance `generation` lasts `length`: its end is scheduled from what is left.
  void measured(std::uint64_t generation, std::chrono::milliseconds length);

  std::shared_ptr<cf::MainRunLoop> loop_;
  std::weak_ptr<NSSpeechSynthesizerDelegate> delegate_;
  Phase phase_ = Phase::idle;
  std::uint64_t generation_ = 0;                     // of the current utterance
  bool length_known_ = true;                         // false while its audio is measured
  std::chrono::milliseconds spoken_{0};              // before the last continue, length unknown
  std::chrono::milliseconds remaining_{0};           // of the current utterance, while paused
  std::chrono::steady_clock::time_point resumed_at_; // last start or continue
  std::shared_ptr<cf::MainLoopItem> end_timer_;      // while speaking
  std::unique_ptr<Meter> meter_;                     // made at the first measurement
};

} // namespace platform::appkit
