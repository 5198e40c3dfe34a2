// The unit's render block: silence, and the end-of-rendering flag once the utterance is complete.
// It runs on the system's render thread, so it takes no lock, allocates nothing and makes no
// system call.
#pragma once

#include "utterance.h"

#include "platform/avfaudio/audio_unit.h"

#include <memory>

namespace virtual_synth {

/// One render call: every buffer of `output` that has storage and 4 bytes or more gets its first
/// bytes zeroed, as many as its byte size rounded down to a multiple of 4 (the frame count is not
/// looked at); when `finished` is set and `action_flags` is not null, the action flags become
/// the offline render action "complete" (0x80) alone. Returns 0.
platform::avfaudio::AUAudioUnitStatus
render_silence(const CompletionFlag& finished,
               platform::avfaudio::AudioUnitRenderActionFlags* action_flags,
               platform::avfaudio::AudioBufferList* output);

/// The render block, holding a handle on the completion flag.
platform::avfaudio::AUInternalRenderBlock
make_render_block(std::shared_ptr<const CompletionFlag> finished);

} // namespace virtual_synth
