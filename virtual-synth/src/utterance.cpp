#include "utterance.h"

#include <sys/socket.h>

namespace virtual_synth {

void UtteranceSlot::start(Utterance utterance, CompletionFlag& flag) {
  std::lock_guard lock(mutex_);
  stored_ = std::move(utterance);
  flag.store(false, std::memory_order_release);
}

bool UtteranceSlot::end_if_current(
    const platform::avfaudio::AVSpeechSynthesisProviderRequest& request, CompletionFlag& flag) {
  std::lock_guard lock(mutex_);
  if (!stored_ || !stored_->request->isEqual(request))
    return false;
  flag.store(true, std::memory_order_release);
  stored_.reset();
  return true;
}

void UtteranceSlot::cancel(CompletionFlag& flag) {
  std::lock_guard lock(mutex_);
  flag.store(true, std::memory_order_release);
  if (!stored_)
    return;
  ::shutdown(stored_->duplicate.get(), SHUT_WR);
  stored_.reset();
}

void UtteranceSlot::end_unreachable(CompletionFlag& flag) {
  std::lock_guard lock(mutex_);
  stored_.reset();
  flag.store(true, std::memory_order_release);
}

} // namespace virtual_synth
