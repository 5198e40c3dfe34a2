// The platform module: speech with its finish event, the voice refresh and the virtual
// synthesizer queries. Every function runs on the JavaScript thread, the AppKit main thread.
#pragma once

#include "addon_frame/addon_frame.h"

namespace voicerelay {

/// speak(text, callback): replaces any pending utterance (whose callback is never called) and
/// speaks `text`; `callback` gets one finish event when it has been spoken to its end.
addon_frame::Js<napi_value> speak(addon_frame::CallContext& cx);
/// cancelSpeech(): discards the pending utterance, if any, and stops the synthesizer.
addon_frame::Js<napi_value> cancel_speech(addon_frame::CallContext& cx);
/// pauseSpeech(): pauses at once; the utterance stays pending.
addon_frame::Js<napi_value> pause_speech(addon_frame::CallContext& cx);
/// continueSpeech(): goes on with a paused utterance.
addon_frame::Js<napi_value> continue_speech(addon_frame::CallContext& cx);
/// updateSpeechVoices(): asks the system to refresh the provider extensions' voices.
addon_frame::Js<napi_value> update_speech_voices(addon_frame::CallContext& cx);
/// getVirtualSynthSocketPath(): where the host listens for the virtual synthesizer; undefined
/// when the application group has no container.
addon_frame::Js<napi_value> get_virtual_synth_socket_path_js(addon_frame::CallContext& cx);
/// isVirtualSynthVoiceAvailable(): whether the system lists the virtual synthesizer's voice.
addon_frame::Js<napi_value> is_virtual_synth_voice_available(addon_frame::CallContext& cx);

} // namespace voicerelay
