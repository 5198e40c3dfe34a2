// How long the audio of a text lasts when spoken with the default voice, learnt by rendering it
// to memory with espeak-ng (no sound device is opened).
#pragma once

#include <chrono>
#include <string_view>

namespace platform::appkit {

/// The length of `text`'s audio, read as plain text (never as markup); zero when espeak-ng cannot
/// render it.
std::chrono::milliseconds speech_audio_length(std::string_view text);

} // namespace platform::appkit
