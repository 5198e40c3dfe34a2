// The speech road, in the order it runs: `speak` takes the callback and a channel handle, puts
// the utterance in the state's one slot (discarding the one before, whose callback is never called)
// and starts the synthesizer; the synthesizer reports the utterance's end from the main run loop
// to the delegate, which writes "finish" and, for an end that is no stop, takes the utterance out
// and queues its callback. A report names no utterance: it completes whichever one is pending.
//
// The state's lock is held only for those short steps, never while JavaScript runs; the
// synthesizer never calls its delegate inside a call, so no report comes while it is held.
#include "mod.h"

#include "bindings.h"
#include "internal_ipc/virtual_synth.h"
#include "platform/appkit/speech_synthesizer.h"
#include "platform/foundation/group_container.h"
#include "platform/system/fd_io.h"

#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace voicerelay {

namespace {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::JsCallbackRef;
using addon_frame::JsChannel;
using platform::appkit::NSSpeechSynthesizer;

// The pending utterance: its callback, and a channel handle that keeps the host alive meanwhile.
struct UtteranceState {
  JsCallbackRef callback;
  JsChannel channel;
};

class OrvenSynthDelegate final : public platform::appkit::NSSpeechSynthesizerDelegate {
public:
  void speechSynthesizer_didFinishSpeaking(NSSpeechSynthesizer& sender, bool finished) override;
};

// The speech state: the synthesizer, speaking with the default voice, its delegate and the
// pending utterance.
struct SynthState {
  std::shared_ptr<NSSpeechSynthesizer> synthesizer;
  std::shared_ptr<OrvenSynthDelegate> delegate; // the synthesizer's is weak
  std::optional<UtteranceState> pending;
};

// SYNTH_STATE. The synthesizer reports to the main run loop of the environment that made the
// state, so the state belongs to that environment and ends with it (a Worker that goes); the
// main thread's lives as long as the process.
using SynthSlot =
    addon_frame::InstanceSlot<SynthState, std::mutex, addon_frame::EndsAt::under_lock>;

SynthState make_synth_state(std::shared_ptr<platform::cf::MainRunLoop> loop) {
  SynthState state;
  state.synthesizer = NSSpeechSynthesizer::initWithVoice(std::move(loop), std::nullopt);
  state.delegate = std::make_shared<OrvenSynthDelegate>();
  state.synthesizer->setDelegate(state.delegate);
  return state;
}

// Runs `step` on the speech state under its lock, making the state on first use. A state that
// another environment made goes first: its synthesizer reports to a loop that this thread does
// not turn.
template <class Step> Js<napi_value> with_synth_state(CallContext& cx, Step step) {
  for (;;) {
    {
      SynthSlot::Running state = SynthSlot::running();
      if (state.started_by(cx)) {
        step(*state);
        return cx.undefined();
      }
    }
    ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
    SynthSlot::stop();
    ZOL_JS_TRY(started, SynthSlot::start(cx, [&] { return make_synth_state(*loop); }));
  }
}

void deliver_finish(Env env, JsCallbackRef callback) {
  napi_value event = env.object();
  if (!env.set(event, "type", env.string("finish")))
    return;
  // A throw is the frame's to report.
  (void)callback.call(env, {event});
  callback.reset();
}

void OrvenSynthDelegate::speechSynthesizer_didFinishSpeaking(NSSpeechSynthesizer& sender,
                                                             bool finished) {
  // Unbuffered, on every report, stopped or not.
  (void)platform::write_all(STDOUT_FILENO, "finish\n");
  if (!finished)
    return;
  std::optional<UtteranceState> ended;
  {
    SynthSlot::Running state = SynthSlot::running();
    if (!state || state->synthesizer.get() != &sender)
      return;
    ended = std::exchange(state->pending, std::nullopt);
  }
  if (!ended)
    return;
  JsChannel channel = std::move(ended->channel);
  channel.queue([callback = std::move(ended->callback)](Env env) mutable {
    deliver_finish(env, std::move(callback));
  });
  channel.reset();
}

} // namespace

Js<napi_value> speak(CallContext& cx) {
  ZOL_JS_TRY(text, cx.arg_string(0));
  ZOL_JS_TRY(callback, cx.arg_function(1));
  UtteranceState utterance{JsCallbackRef::take(cx, *callback), JsChannel::acquire(cx)};
  return with_synth_state(cx, [&](SynthState& state) {
    if (std::optional<UtteranceState> replaced = std::exchange(state.pending, std::nullopt)) {
      replaced.reset(); // its callback is never called
      state.synthesizer->stopSpeaking();
    }
    state.pending = std::move(utterance);
    // A synthesizer that does not start reports nothing: the utterance stays pending.
    (void)state.synthesizer->startSpeakingString(*text);
  });
}

Js<napi_value> cancel_speech(CallContext& cx) {
  return with_synth_state(cx, [](SynthState& state) {
    state.pending.reset();
    state.synthesizer->stopSpeaking();
  });
}

Js<napi_value> pause_speech(CallContext& cx) {
  return with_synth_state(cx, [](SynthState& state) {
    state.synthesizer->pauseSpeakingAtBoundary(platform::appkit::NSSpeechBoundary::immediate);
  });
}

Js<napi_value> continue_speech(CallContext& cx) {
  return with_synth_state(cx, [](SynthState& state) { state.synthesizer->continueSpeaking(); });
}

Js<napi_value> update_speech_voices(CallContext& cx) {
  // Before macOS 13 there are no provider voices to refresh.
  if (auto provider_voice = bindings::AVSpeechSynthesisProviderVoice::lookup_class())
    provider_voice->updateSpeechVoices();
  return cx.undefined();
}

Js<napi_value> get_virtual_synth_socket_path_js(CallContext& cx) {
  std::optional<std::string> container =
      platform::foundation::container_url_for_security_application_group(
          internal_ipc::kVirtualSynthApplicationGroup);
  // Without the group's container there is no place to listen: the host gets undefined.
  if (!container)
    return cx.undefined();
  return cx.string(*container + "/" + std::string(internal_ipc::kVirtualSynthSocketName));
}

Js<napi_value> is_virtual_synth_voice_available(CallContext& cx) {
  for (const std::string& identifier : NSSpeechSynthesizer::availableVoices())
    if (identifier == internal_ipc::kVirtualSynthVoiceIdentifier)
      return cx.boolean(true);
  return cx.boolean(false);
}

} // namespace voicerelay
