// The system's refresh of the voices that speech-synthesis provider extensions advertise
// (AVSpeechSynthesisProviderVoice's class message updateSpeechVoices), and the voices it found.
//
// The simulated Mac has one provider, the extension installed in the application bundle
// (platform/foundation/extension_place.h). A refresh runs it and asks its host for its voices,
// as the system would; the answer is kept in sim/speech-voices.json, shared by every process, until
// the next refresh.
#pragma once

#include <string>
#include <vector>

namespace platform::avfaudio {

/// [AVSpeechSynthesisProviderVoice updateSpeechVoices]: runs the installed extension's voices
/// request and records the voices it advertises. An extension that is missing, fails, or answers in
/// another form advertises none. Returns once the answer is recorded.
void update_speech_voices();

/// The identifiers under which the system lists the provider voices of the last refresh, in the
/// order advertised: the extension's bundle identifier ("com.orvenworks.zol.Speechsink"), a dot
/// and the voice's own identifier. None before the first refresh.
std::vector<std::string> provider_voice_identifiers();

} // namespace platform::avfaudio
