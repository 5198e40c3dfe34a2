// The utterance in progress and its completion flag, shared by the unit, its render block and its
// waiter threads. The flag changes only under the slot's lock, together with the slot, so that
// the flag always tells about the utterance the slot holds: a late answer to an older utterance
// cannot end a newer one, and a cancel racing a new request cannot leave one that never ends.
// The render block reads the flag without any lock.
#pragma once

#include "platform/avfaudio/speech_provider.h"
#include "platform/system/unique_fd.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace virtual_synth {

/// The completion flag: true once the current utterance has ended (or was cancelled).
using CompletionFlag = std::atomic<bool>;
static_assert(CompletionFlag::is_always_lock_free, "the render block reads the flag lock-free");

/// The utterance in progress: its request and a duplicate of its host connection, for cancelling.
struct Utterance {
  platform::avfaudio::ProviderRequestRef request;
  platform::UniqueFd duplicate;
};

/// The utterance slot: at most one utterance, behind a mutex held only briefly (never while
/// writing to the host or waiting for it).
class UtteranceSlot {
public:
  /// A new utterance starts: it replaces any stored one (whose request is released and duplicate
  /// closed) and the flag is cleared.
  void start(Utterance utterance, CompletionFlag& flag);

  /// A waiter's answer or end of stream: when the stored request is equal to `request`, the
  /// flag is set and the slot emptied. True when it was.
  bool end_if_current(const platform::avfaudio::AVSpeechSynthesisProviderRequest& request,
                      CompletionFlag& flag);

  /// Cancel: the flag is set and the stored utterance taken out; its sending side is shut down
  /// (a failure is ignored) so that the host reads end of stream.
  void cancel(CompletionFlag& flag);

  /// A new utterance that cannot reach the host ends at once: the slot is emptied and the flag
  /// set.
  void end_unreachable(CompletionFlag& flag);

private:
  std::mutex mutex_;
  std::optional<Utterance> stored_;
};

} // namespace virtual_synth
