// speechsink's entry for the system: the exported function that builds the virtual
// synthesizer's audio unit, and the error it gives when the host does not listen.
#pragma once

#include "platform/avfaudio/audio_unit.h"
#include "platform/foundation/error.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace virtual_synth {

/// The domain and code of the error of a unit that cannot be made: the host does not listen.
inline constexpr std::string_view kErrorDomain = "com.orvenworks.zol.Speechsink";
inline constexpr std::int64_t kHostNotListening = 1;

} // namespace virtual_synth

/// create_audio_unit: a new VirtualSynthAudioUnit (autoreleased: the caller's reference is the
/// only one), or null when the host does not listen, with the error stored through `error` when
/// it is not null (and `error` left alone when the unit is made).
extern "C" [[gnu::visibility("default")]] std::shared_ptr<platform::avfaudio::AUAudioUnit>
create_audio_unit(platform::foundation::NSErrorRef* error,
                  platform::avfaudio::AudioComponentDescription description);
